/*
 * Builds the AI preferences pane, which has an enable switch, a provider picker, a key section and
 * a link to the chosen provider's key page. Each control writes straight to AIConfigStore, and the
 * store's changed signal runs showConfig, which sets the controls back from the store. The key
 * section shows either the masked stored key with Clear, or a password field with Save. Keyring
 * reads and writes answer asynchronously, and save and clear both end in readStoredKey, so what
 * the pane shows always comes from a fresh read. After an act of the user, a problem or outcome is
 * also spoken once through the reader notice.
 */
#include "views/preferences/AIPane.h"
#include "views/widgets/AccessibleRoles.h"

#include "views/widgets/FocusRing.h"

#include "platform/UrlOpener.h"
#include "services/ai/AIConfigStore.h"
#include "services/ai/KeychainStorage.h"
#include "utilities/AppColors.h"
#include "utilities/Settings.h"
#include "views/preferences/PreferencesStyle.h"
#include "views/preferences/SwitchRow.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/HintedLineEdit.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/RoundedBox.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"
#include "views/widgets/ToggleSwitch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Where one provider's key page is: a settings key that holds the page's host, a fixed path, and
// whether the link text mentions a free tier.
struct KeyPage
{
    SettingKey<QString> hostKey;
    const char* path;
    bool freeTier;
};

// Maps a provider to its page. The return after the switch covers any value the switch does not
// match, and it gives Gemini's entry.
KeyPage keyPage(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return {SettingsKeys::openAIKeyPageHost, "/api-keys", false};
    case AIProvider::gemini:
        return {SettingsKeys::geminiKeyPageHost, "/apikey", true};
    case AIProvider::deepSeek:
        return {SettingsKeys::deepSeekKeyPageHost, "", true};
    }
    return {SettingsKeys::geminiKeyPageHost, "/apikey", true};
}
} // namespace

AIPane::KeyPageLink AIPane::keyPageLink(AIProvider provider, const QString& host)
{
    const KeyPage page = keyPage(provider);
    KeyPageLink link;
    link.text =
        QStringLiteral("Get API key: ") + host + (page.freeTier ? QStringLiteral(" (free tier)") : QString());
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // Strict: a host with a path, a port, a user or blanks in it is refused
    // rather than quietly turned into some other address.
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QString::fromLatin1(page.path));
    // An empty host, or one that StrictMode rejected, leaves link.url default-constructed and
    // invalid. Callers then show the text unlinked.
    if (!host.isEmpty() && url.isValid() && !url.host().isEmpty()) {
        link.url = url;
    }
    return link;
}

// The host is read from the shared settings on every call, so a changed setting shows at the next
// showConfig.
AIPane::KeyPageLink AIPane::keyPageLink(AIProvider provider)
{
    return keyPageLink(provider,
                       Settings::shared().value(keyPage(provider).hostKey));
}

// m_shownProvider starts at the store's provider, so the first showConfig sees no provider change
// and does not start a read of its own.
AIPane::AIPane(AIConfigStore& config, UrlOpener& opener, QWidget* parent)
    : QWidget(parent), m_config(config), m_opener(opener), m_shownProvider(config.provider())
{
    setObjectName(QStringLiteral("aiPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(PreferencesStyle::paneTitle(QStringLiteral("AI"), "sparkles"_sym, this));
    column->addWidget(buildNotice());

    auto* enabledRow = new SwitchRow(
        QStringLiteral("Enable AI features"),
        QStringLiteral(
            "Definition insights (popup and tabs), AI recommendations on Explore, and AI sections in "
            "Watch. Uses your API key below when on."),
        this);
    m_enabled = enabledRow->toggle();
    m_enabled->setObjectName(QStringLiteral("aiEnabledSwitch"));
    // toggled, not clicked: a screen reader's Toggle action flips the switch
    // without a click, and must store the setting all the same.
    connect(m_enabled, &ToggleSwitch::toggled, this, [this](bool on) {
        // setChecked in showConfig also emits toggled; this comparison keeps that echo from
        // writing the same value back to the store.
        if (on != m_config.isEnabled()) {
            m_config.setEnabled(on);
        }
    });
    column->addWidget(enabledRow);

    auto* providerSection = new QWidget(this);
    auto* providerColumn = new QVBoxLayout(providerSection);
    providerColumn->setContentsMargins(0, 0, 0, 0);
    providerColumn->setSpacing(8);
    providerColumn->addWidget(PreferencesStyle::heading(QStringLiteral("Provider"), providerSection));
    m_provider = new QComboBox(providerSection);
    m_provider->setObjectName(QStringLiteral("providerPicker"));
    m_provider->setAccessibleName(QStringLiteral("Provider"));
    // Each item's data is the provider's raw value; the activated handler turns it back, and
    // ignores a raw value that fromRawValue does not recognise.
    for (AIProvider provider : AIProviders::allCases()) {
        m_provider->addItem(AIProviders::displayName(provider), AIProviders::rawValue(provider));
    }
    m_provider->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated, not currentIndexChanged: choosing the chosen provider again
    // stores it again, as every other control here does.
    connect(m_provider, &QComboBox::activated, this, [this](int index) {
        if (const auto provider = AIProviders::fromRawValue(m_provider->itemData(index).toString())) {
            m_config.setProvider(*provider);
        }
    });
    providerColumn->addWidget(m_provider, 0, Qt::AlignLeft);
    column->addWidget(providerSection);
    column->addWidget(buildKeySection());

    // The key section must exist before this, since showConfig sets the link, the field and the
    // picker.
    connect(&m_config, &AIConfigStore::changed, this, &AIPane::showConfig);
    showConfig();
    // The opening read passes Act::none, so its answer updates the view without announcing
    // anything.
    readStoredKey();
}

QWidget* AIPane::buildNotice()
{
    auto* box = new RoundedBox(this);
    box->setObjectName(QStringLiteral("aiNotice"));
    box->setRadius(8);
    box->setFill(SystemColors::withOpacity(SystemColors::secondary(this), 0.08));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto* icon = new QLabel(box);
    Symbols::apply(icon, "info.circle.fill"_sym, 12, AppColors::accent().toQColor());
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(
        PreferencesStyle::secondaryText(
            QStringLiteral("Most providers require a credit card or account top-up before use, even for "
                           "\"free\" tiers. Check each provider's current terms."),
            11, box),
        1);
    return box;
}

QWidget* AIPane::buildKeySection()
{
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(PreferencesStyle::heading(QStringLiteral("API Key"), section));

    // The stored-key row and the entry (field plus Save) take turns on screen; showStoredKey shows
    // one and hides the other.
    m_storedRow = new QWidget(section);
    m_storedRow->setObjectName(QStringLiteral("storedKeyRow"));
    auto* stored = new QHBoxLayout(m_storedRow);
    stored->setContentsMargins(0, 0, 0, 0);
    stored->setSpacing(8);
    auto* maskBox = new RoundedBox(m_storedRow);
    maskBox->setRadius(6);
    maskBox->setFill(SystemColors::withOpacity(SystemColors::secondary(this), 0.1));
    auto* maskLayout = new QHBoxLayout(maskBox);
    maskLayout->setContentsMargins(8, 8, 8, 8);
    // The mask is always the fixed bullet string; it never depends on the stored key or its
    // length.
    auto* mask = PreferencesStyle::secondaryText(QString::fromUtf8(maskedKey), 13, maskBox);
    mask->setObjectName(QStringLiteral("maskedKey"));
    mask->setWordWrap(false);
    QFont monospaced = mask->font();
    monospaced.setFamily(QStringLiteral("monospace"));
    monospaced.setStyleHint(QFont::Monospace);
    mask->setFont(monospaced);
    maskLayout->addWidget(mask);
    stored->addWidget(maskBox, 1);
    m_clear = PreferencesStyle::borderedButton(QStringLiteral("Clear"), std::nullopt, 13, m_storedRow);
    m_clear->setObjectName(QStringLiteral("clearKeyButton"));
    // Beside the key it clears, which a reader does not hear with it.
    m_clear->setAccessibleDescription(QStringLiteral("Removes the saved API key"));
    connect(m_clear, &QPushButton::clicked, this, &AIPane::clear);
    stored->addWidget(m_clear);
    column->addWidget(m_storedRow);

    auto* keyField = new HintedLineEdit(section);
    keyField->setHint(QStringLiteral("Paste your API key"));
    m_keyField = keyField;
    m_keyField->setObjectName(QStringLiteral("apiKeyField"));
    // Password echo keeps a pasted key from being displayed while it is typed.
    m_keyField->setEchoMode(QLineEdit::Password);
    // The hint goes once something is pasted; the name stays.
    m_keyField->setAccessibleName(QStringLiteral("API key"));
    m_keyField->setClearButtonEnabled(false);
    // Return in the field saves, as the Save button does.
    connect(m_keyField, &QLineEdit::returnPressed, this, &AIPane::save);
    column->addWidget(m_keyField);
    m_save =
        PreferencesStyle::borderedButton(QStringLiteral("Save"), AppColors::accent().toQColor(), 13, section);
    m_save->setObjectName(QStringLiteral("saveKeyButton"));
    connect(m_save, &QPushButton::clicked, this, &AIPane::save);
    column->addWidget(m_save, 0, Qt::AlignLeft);

    // What went wrong with the keyring, since a save or a read that fails
    // otherwise looks like a button that does nothing.
    m_problem = new QWidget(section);
    m_problem->setObjectName(QStringLiteral("keyringProblem"));
    auto* problem = new QHBoxLayout(m_problem);
    problem->setContentsMargins(0, 0, 0, 0);
    problem->setSpacing(6);
    auto* warning = new QLabel(m_problem);
    Symbols::apply(warning, "exclamationmark.triangle.fill"_sym, 11, PreferencesStyle::orange(this));
    problem->addWidget(warning, 0, Qt::AlignTop);
    m_problemText = PreferencesStyle::secondaryText(QString(), 11, m_problem);
    m_problemText->setObjectName(QStringLiteral("keyringProblemText"));
    m_problemText->setTextFormat(Qt::PlainText);
    problem->addWidget(m_problemText, 1);
    // Stays hidden until showProblem gets non-empty text.
    m_problem->hide();
    column->addWidget(m_problem);
    // tellOutcome speaks through this notice; it is only used after a user act.
    m_notice = new ReaderNotice(section);
    m_notice->setObjectName(QStringLiteral("keyNotice"));

    column->addWidget(PreferencesStyle::secondaryText(
        QStringLiteral(
            "Your key is stored locally and never sent except to your chosen AI provider. Each provider "
            "has its own saved key."),
        10, section));

    m_link = new QLabel(section);
    m_link->setObjectName(QStringLiteral("keyPageLink"));
    AccessibleRoles::markLink(m_link);
    m_link->setFont(PreferencesStyle::font(this, 10));
    // With external links off, a click only emits linkActivated, and openKeyPage then opens
    // m_linkUrl through m_opener.
    m_link->setOpenExternalLinks(false);
    // Reached with Tab when it is a link; the ring shows that Return opens it.
    m_link->setStyleSheet(QStringLiteral("QLabel { border: %1px solid transparent; border-radius: 4px; }"
                                         "QLabel:focus { border-color: %2; }")
                              .arg(int(FocusRing::width))
                              .arg(FocusRing::color(palette()).name()));
    connect(m_link, &QLabel::linkActivated, this, &AIPane::openKeyPage);
    // The label is one stop for the keyboard, opened with Return or Space; a
    // label that walks its own links would be two stops, the first showing nothing.
    m_link->installEventFilter(this);
    column->addWidget(m_link);
    // Shows the entry until the first read answers.
    showStoredKey(false);
    return section;
}

void AIPane::openKeyPage()
{
    // The address built here, never the text of the label.
    if (m_linkUrl.isValid()) {
        m_opener.open(m_linkUrl);
    }
}

bool AIPane::eventFilter(QObject* watched, QEvent* event)
{
    // Only acts while showConfig has made the label a link (TabFocus). Returning true consumes the
    // key, so it does not also reach the pane.
    if (watched == m_link && event->type() == QEvent::KeyPress && m_link->focusPolicy() != Qt::NoFocus) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            openKeyPage();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AIPane::showConfig()
{
    m_enabled->setChecked(m_config.isEnabled());
    const AIProvider provider = m_config.provider();
    // The index matches because the picker's items were added in the order of allCases.
    m_provider->setCurrentIndex(int(AIProviders::allCases().indexOf(provider)));

    const KeyPageLink link = keyPageLink(provider);
    m_linkUrl = link.url;
    if (link.url.isValid()) {
        m_link->setTextFormat(Qt::RichText);
        m_link->setText(
            QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(link.url.toString(QUrl::FullyEncoded).toHtmlEscaped(), link.text.toHtmlEscaped()));
        // Links answer only to the mouse here; the event filter handles the keyboard.
        m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        m_link->setFocusPolicy(Qt::TabFocus);
        m_link->setAccessibleName(link.text);
        m_link->setCursor(Qt::PointingHandCursor);
    } else {
        m_link->setTextFormat(Qt::PlainText);
        m_link->setText(link.text);
        m_link->setTextInteractionFlags(Qt::NoTextInteraction);
        // NoFocus takes the plain label out of the Tab chain, and the event filter then ignores
        // it.
        m_link->setFocusPolicy(Qt::NoFocus);
        m_link->unsetCursor();
    }

    // Comparing with m_shownProvider means that other changes, such as flipping the switch,
    // neither clear the field nor read again.
    if (provider != m_shownProvider) {
        // Text typed for one provider is never saved as another's key, and
        // the key section now speaks of the new provider.
        m_shownProvider = provider;
        m_keyField->clear();
        readStoredKey(Act::providerChange);
    }
}

void AIPane::readStoredKey(Act act, const QString& problem)
{
    // Each read takes a new number. For example, if save starts read 3 and a provider change then
    // starts read 4, the late answer to read 3 is dropped because m_keyRead is now 4.
    const quint64 read = ++m_keyRead;
    const AIProvider provider = m_config.provider();
    m_config.keychain().readAIApiKey(
        provider,
        [this, read, provider, act, problem](const KeychainStorage::KeyRead& answer) {
            // Also drops an answer about a provider that is no longer chosen.
            if (read != m_keyRead || provider != m_config.provider()) {
                return;
            }
            // A key that is only whitespace counts as no key.
            const bool stored = answer.key && !answer.key->trimmed().isEmpty();
            showStoredKey(stored);
            // A problem handed in by save or clear takes precedence over the read's own failure.
            QString shown = problem;
            if (shown.isEmpty() && answer.failed) {
                shown = QStringLiteral("Could not read the keyring, so a saved key may not show here. It may "
                                       "be locked or not running.");
            }
            showProblem(shown);
            tellOutcome(act, stored, shown);
        },
        this);
}

void AIPane::showStoredKey(bool stored)
{
    // The keyboard on a part that goes moves first to the part that takes
    // its place (Clear for the field and Save, the field for Clear): hidden
    // with it, it would pass on down the pane to the key page's link.
    const QWidget* focus = window()->focusWidget();
    // Focus is checked before anything is hidden, so it can be moved while the focused part is
    // still visible.
    const bool onEntry = focus && (focus == m_keyField || focus == m_save);
    const bool onStored = focus && m_storedRow->isAncestorOf(focus);
    if (stored) {
        m_storedRow->setVisible(true);
        if (onEntry) {
            m_clear->setFocus(Qt::OtherFocusReason);
        }
        m_keyField->setVisible(false);
        m_save->setVisible(false);
    } else {
        m_keyField->setVisible(true);
        m_save->setVisible(true);
        if (onStored) {
            m_keyField->setFocus(Qt::OtherFocusReason);
        }
        m_storedRow->setVisible(false);
    }
}

void AIPane::showProblem(const QString& text)
{
    m_problemText->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

void AIPane::tellOutcome(Act act, bool stored, const QString& problem)
{
    if (act == Act::none) {
        return; // the pane as it opens: read where it stands
    }
    // A problem is spoken for any act, including a provider change, which otherwise says nothing.
    if (!problem.isEmpty()) {
        m_notice->say(problem);
    } else if (act == Act::save && stored) {
        m_notice->say(QStringLiteral("API key saved"));
    } else if (act == Act::clear && !stored) {
        m_notice->say(QStringLiteral("API key cleared"));
    }
}

void AIPane::save()
{
    const QString text = m_keyField->text();
    // An empty field does nothing: nothing is stored and nothing is read.
    if (text.isEmpty()) {
        return;
    }
    // Whether the key is refused is decided here, before the write. The control-character message
    // then takes precedence over the ok flag.
    const bool refused = AIConfigStore::cleanApiKey(text).action == AIConfigStore::KeyAction::refuse;
    // The callback can run after the pane is gone; the QPointer turns it into a no-op then.
    QPointer<AIPane> self(this);
    m_config.setApiKey(text, [self, refused](bool ok) {
        // On failure the field keeps its text, so the user can try again.
        if (!self) {
            return;
        }
        QString problem;
        if (refused) {
            problem = QStringLiteral("This key was not saved: it contains a control character.");
        } else if (!ok) {
            problem = QStringLiteral("Could not save the key in the keyring. It may be locked or not running; "
                                     "try again.");
        }
        // The shown state comes from a fresh read of the keyring, not from ok.
        self->readStoredKey(Act::save, problem);
    });
}

void AIPane::clear()
{
    // Unlike save, the field is emptied at once, whatever the keyring answers.
    m_keyField->clear();
    QPointer<AIPane> self(this);
    m_config.clearApiKey([self](bool ok) {
        if (self) {
            self->readStoredKey(Act::clear,
                                ok ? QString()
                                   : QStringLiteral("Could not remove the key from the keyring. It "
                                                    "may be locked or not running; try again."));
        }
    });
}
