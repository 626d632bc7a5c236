/*
 * Lays out the Watch pane's level picker and auto-popup switch and keeps each in step with its
 * store both ways: a user's choice writes to the store, and the store's change signal redraws the
 * control. The picker is filled from the level cases paired with levelLabels() by position, each
 * item carrying its level's raw value as data. The stores' current values are shown only after the
 * change signals are connected.
 */
#include "views/preferences/WatchPane.h"

#include "models/CEFRLevel.h"
#include "services/watch/CEFRSettingsStore.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "utilities/Settings.h"
#include "views/preferences/PreferencesStyle.h"
#include "views/preferences/SwitchRow.h"
#include "views/widgets/Divider.h"
#include "views/widgets/ToggleSwitch.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

// These labels pair with CEFRLevels::allCases() by index, so their order must match the cases; a
// missing label shows as an empty item, because labels.value(i) yields an empty string past the
// end.
QStringList WatchPane::levelLabels()
{
    return {
        QStringLiteral("A1 — Beginner"),     QStringLiteral("A2 — Elementary"),
        QStringLiteral("B1 — Intermediate"), QStringLiteral("B2 — Upper intermediate"),
        QStringLiteral("C1 — Advanced"),     QStringLiteral("C2 — Proficient"),
    };
}

WatchPane::WatchPane(CEFRSettingsStore& levels, WatchAutoPopupsStore& autoPopupsStore, QWidget* parent)
    : QWidget(parent), m_levels(levels), m_autoPopupsStore(autoPopupsStore)
{
    setObjectName(QStringLiteral("watchPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(
        PreferencesStyle::paneTitle(QStringLiteral("Watch (YouTube)"), "play.rectangle.fill"_sym, this));
    column->addWidget(PreferencesStyle::secondaryText(
        QStringLiteral(
            "Choose your English level. Captions highlight words at your level and above (based on "
            "frequency lists — approximate). Words already in your journal are never highlighted."),
        12, this));

    auto* levelSection = new QWidget(this);
    auto* levelColumn = new QVBoxLayout(levelSection);
    levelColumn->setContentsMargins(0, 0, 0, 0);
    levelColumn->setSpacing(8);
    levelColumn->addWidget(PreferencesStyle::heading(QStringLiteral("My level (CEFR)"), levelSection));
    m_level = new QComboBox(levelSection);
    m_level->setObjectName(QStringLiteral("levelPicker"));
    m_level->setAccessibleName(QStringLiteral("My level (CEFR)"));
    const QStringList labels = levelLabels();
    const QList<CEFRLevel>& cases = CEFRLevels::allCases();
    // The raw value stored as item data is what the activated handler reads back, so a level is
    // found from its data, not from the item's position.
    for (int i = 0; i < cases.size(); ++i) {
        m_level->addItem(labels.value(i), CEFRLevels::rawValue(cases[i]));
    }
    m_level->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated, not currentIndexChanged: picking the level already set
    // stores it, so the key appears once the learner has chosen.
    connect(m_level, &QComboBox::activated, this, [this](int index) {
        // An item whose data is no known raw value is ignored and the store keeps its level.
        if (const auto level = CEFRLevels::fromRawValue(m_level->itemData(index).toString())) {
            m_levels.setUserLevel(*level);
        }
    });
    levelColumn->addWidget(m_level, 0, Qt::AlignLeft);
    column->addWidget(levelSection);
    column->addWidget(new Divider(1.0, this));

    auto* autoPopups = new SwitchRow(
        QStringLiteral("Auto popups in full screen"),
        QStringLiteral(
            "When the Watch window is in native full screen, automatically show a compact definition "
            "when captions highlight a word worth learning. Turn off to only open definitions when you "
            "tap a word."),
        this);
    m_autoPopups = autoPopups->toggle();
    m_autoPopups->setObjectName(QStringLiteral("autoPopupsSwitch"));
    // toggled, not clicked: a screen reader's Toggle action flips the switch
    // without a click, and must store the setting all the same.
    connect(m_autoPopups, &ToggleSwitch::toggled, this,
            [this](bool on) { m_autoPopupsStore.setEnabled(on); });
    column->addWidget(autoPopups);

    // Connected before the first show calls, so any later change made through either store also
    // redraws its control.
    connect(&m_levels, &CEFRSettingsStore::userLevelChanged, this, &WatchPane::showLevel);
    connect(&m_autoPopupsStore, &WatchAutoPopupsStore::enabledChanged, this, &WatchPane::showAutoPopups);
    // setCurrentIndex does not emit activated, so showing the stored level never writes it back.
    showLevel();
    showAutoPopups();
}

void WatchPane::showLevel()
{
    // indexOf gives -1 when the stored level is not among the cases, and index -1 leaves the
    // picker showing no item.
    m_level->setCurrentIndex(int(CEFRLevels::allCases().indexOf(m_levels.userLevel())));
}

void WatchPane::showAutoPopups()
{
    m_autoPopups->setChecked(m_autoPopupsStore.isEnabled());
}
