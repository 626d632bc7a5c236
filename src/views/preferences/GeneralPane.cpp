#include "views/preferences/GeneralPane.h"

#include "services/input/AccessibilityMonitor.h"
#include "services/input/TriggerManager.h"
#include "utilities/AppColors.h"
#include "utilities/TriggerMethod.h"
#include "views/preferences/GestureRow.h"
#include "views/preferences/PreferencesStyle.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/Divider.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GeneralPane::GeneralPane(AccessibilityMonitor& accessibilityMonitor, TriggerManager& triggerManager,
                         std::function<void()> openAccessibilitySettings, QWidget* parent)
    : QWidget(parent), m_accessibilityMonitor(accessibilityMonitor), m_triggerManager(triggerManager),
      m_openAccessibilitySettings(std::move(openAccessibilitySettings))
{
    setObjectName(QStringLiteral("generalPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(PreferencesStyle::paneTitle(QStringLiteral("General"), "gear"_sym, this));
    column->addWidget(buildPermissionSection());
    column->addWidget(new Divider(1.0, this));
    column->addWidget(buildGestureSection());

    connect(&m_accessibilityMonitor, &AccessibilityMonitor::hasAccessibilityPermissionChanged, this,
            &GeneralPane::showPermission);
    connect(&m_triggerManager, &TriggerManager::triggerMethodChanged, this, &GeneralPane::showTriggerMethod);
    connect(&m_triggerManager, &TriggerManager::monitorActiveChanged, this, &GeneralPane::showMonitorState);
    showPermission();
    showTriggerMethod();
    showMonitorState();
}

QWidget* GeneralPane::buildPermissionSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(PreferencesStyle::heading(QStringLiteral("Accessibility Permission"), section));

    m_granted =
        PreferencesStyle::statusLabel("checkmark.circle.fill"_sym, QStringLiteral("Permission granted"),
                                      SystemColors::green(this), 13, section);
    m_granted->setObjectName(QStringLiteral("permissionGranted"));
    column->addWidget(m_granted);

    m_required = new QWidget(section);
    m_required->setObjectName(QStringLiteral("permissionRequired"));
    auto* required = new QVBoxLayout(m_required);
    required->setContentsMargins(0, 0, 0, 0);
    required->setSpacing(6);
    const QString requiredWhy =
        QStringLiteral("Quillomarch needs accessibility permissions to detect text selections and gestures.");
    QWidget* requiredStatus = PreferencesStyle::statusLabel("exclamationmark.triangle.fill"_sym,
                                                            QStringLiteral("Permission required"),
                                                            PreferencesStyle::orange(this), 13, m_required);
    // Heard with the line under it, which is no stop of its own.
    requiredStatus->setAccessibleName(QStringLiteral("Permission required. ") + requiredWhy);
    required->addWidget(requiredStatus);
    required->addWidget(PreferencesStyle::secondaryText(requiredWhy, 12, m_required));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    QPushButton* request = PreferencesStyle::borderedButton(QStringLiteral("Request Permission"),
                                                            AppColors::accent().toQColor(), 13, m_required);
    request->setObjectName(QStringLiteral("requestPermissionButton"));
    connect(request, &QPushButton::clicked, this, [this] {
        m_accessibilityMonitor.requestPermission();
        showCheckOutcome();
    });
    buttons->addWidget(request);
    // No settings pane grants this here: the button checks the session again.
    QPushButton* open = PreferencesStyle::borderedButton(QStringLiteral("Check Again"), std::nullopt, 13, m_required);
    open->setObjectName(QStringLiteral("openSystemSettingsButton"));
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_openAccessibilitySettings) {
            m_openAccessibilitySettings();
        }
        showCheckOutcome();
    });
    buttons->addWidget(open);
    buttons->addStretch(1);
    required->addLayout(buttons);

    // After a check that changed nothing: what the session still lacks, so
    // the buttons never seem to do nothing.
    m_missingNotice = new QWidget(m_required);
    m_missingNotice->setObjectName(QStringLiteral("permissionMissingNotice"));
    auto* notice = new QHBoxLayout(m_missingNotice);
    notice->setContentsMargins(0, 2, 0, 0);
    notice->setSpacing(6);
    auto* warning = new QLabel(m_missingNotice);
    Symbols::apply(warning, "exclamationmark.triangle.fill"_sym, 12, PreferencesStyle::orange(this));
    notice->addWidget(warning, 0, Qt::AlignTop);
    m_missingText = PreferencesStyle::secondaryText(QString(), 12, m_missingNotice);
    m_missingText->setObjectName(QStringLiteral("permissionMissingText"));
    m_missingText->setTextFormat(Qt::PlainText);
    m_missingText->setWordWrap(true);
    notice->addWidget(m_missingText, 1);
    m_missingNotice->hide();
    required->addWidget(m_missingNotice);
    m_missingSaid = new ReaderNotice(this);
    m_missingSaid->setObjectName(QStringLiteral("permissionMissingSaid"));
    column->addWidget(m_required);
    return section;
}

QWidget* GeneralPane::buildGestureSection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(PreferencesStyle::heading(QStringLiteral("Activation Method"), section));
    // The rows in a box of their own: a screen reader hears them as one choice.
    auto* choice = new QWidget(section);
    choice->setObjectName(QStringLiteral("gestureChoice"));
    AccessibleRoles::markGroup(choice, QStringLiteral("Activation Method"));
    auto* rows = new QVBoxLayout(choice);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(column->spacing());
    column->addWidget(choice);
    for (TriggerMethod method : TriggerMethods::allCases()) {
        auto* row = new GestureRow(TriggerMethods::storedValue(method), TriggerMethods::displayName(method),
                                   TriggerMethods::detailText(method), choice);
        // Also on the chosen row: the manager stores the choice again and
        // installs its monitors afresh, which is how a stuck monitor is mended.
        connect(row, &GestureRow::clicked, this,
                [this, method] { m_triggerManager.setTriggerMethod(method); });
        m_rows << row;
        rows->addWidget(row);
    }

    m_monitorActive =
        PreferencesStyle::statusLabel("checkmark.circle.fill"_sym, QStringLiteral("Trigger monitor active"),
                                      SystemColors::green(this), 11, section);
    m_monitorActive->setObjectName(QStringLiteral("monitorActive"));
    m_monitorActive->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_monitorActive);

    m_monitorInactive = new QWidget(section);
    m_monitorInactive->setObjectName(QStringLiteral("monitorInactive"));
    auto* inactive = new QVBoxLayout(m_monitorInactive);
    inactive->setContentsMargins(0, 4, 0, 0);
    inactive->setSpacing(4);
    const QString inactiveWhy = QStringLiteral("Accessibility permissions required.");
    QWidget* inactiveStatus = PreferencesStyle::statusLabel(
        "exclamationmark.triangle.fill"_sym, QStringLiteral("Trigger monitor inactive"),
        PreferencesStyle::red(this), 11, m_monitorInactive);
    inactiveStatus->setAccessibleName(QStringLiteral("Trigger monitor inactive. ") + inactiveWhy);
    inactive->addWidget(inactiveStatus);
    inactive->addWidget(PreferencesStyle::secondaryText(inactiveWhy, 10, m_monitorInactive));
    column->addWidget(m_monitorInactive);
    return section;
}

void GeneralPane::showPermission()
{
    const bool granted = m_accessibilityMonitor.hasAccessibilityPermission();
    m_granted->setVisible(granted);
    m_required->setVisible(!granted);
}

void GeneralPane::showCheckOutcome()
{
    showPermission();
    if (m_accessibilityMonitor.hasAccessibilityPermission()) {
        m_missingNotice->hide();
        return;
    }
    const QString problem = m_accessibilityMonitor.permissionProblem();
    m_missingText->setText(problem.isEmpty() ? QStringLiteral("Still missing: ") +
                                                   AccessibilityMonitor::permissionRequirement() +
                                                   QLatin1Char('.')
                                             : problem);
    m_missingNotice->show();
    // The check's answer, to the one who pressed the button: the line's new
    // text alone reaches a screen reader without its words.
    m_missingSaid->say(m_missingText->text());
}

void GeneralPane::showTriggerMethod()
{
    const QString chosen = TriggerMethods::storedValue(m_triggerManager.triggerMethod());
    for (GestureRow* row : m_rows) {
        row->setSelected(row->rawValue() == chosen);
    }
}

void GeneralPane::showMonitorState()
{
    const bool active = m_triggerManager.monitorActive();
    m_monitorActive->setVisible(active);
    m_monitorInactive->setVisible(!active);
}
