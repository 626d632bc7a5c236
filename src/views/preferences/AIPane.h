#pragma once

#include "models/AIProvider.h"

#include <QUrl>
#include <QWidget>

class AIConfigStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReaderNotice;
class ToggleSwitch;
class UrlOpener;

// The AI pane: the AI switch, the provider, and the chosen provider's key in
// the keyring. The key is never shown nor read back into the field: the pane
// only learns whether one is stored and then shows twelve bullets.
class AIPane : public QWidget
{
    Q_OBJECT

public:
    // The key page opens through the app's opener.
    AIPane(AIConfigStore& config, UrlOpener& opener, QWidget* parent = nullptr);

    // The link to the provider's key page. The address is https, the host as
    // the setting gives it and the provider's path; a host that does not form
    // a valid address leaves the address empty (the text is shown unlinked).
    struct KeyPageLink
    {
        QString text;
        QUrl url;
    };
    static KeyPageLink keyPageLink(AIProvider provider, const QString& host);
    static KeyPageLink keyPageLink(AIProvider provider); // host from the settings

    static constexpr const char* maskedKey = "••••••••••••";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openKeyPage();
    QWidget* buildNotice();
    QWidget* buildKeySection();
    void showConfig();
    // What the user did that has the key read again: after an act of theirs
    // a reader hears its outcome once, as a sighted user sees it.
    enum class Act
    {
        none,
        providerChange,
        save,
        clear,
    };
    // Asks the keyring whether the current provider has a key; a problem
    // given is shown after the answer, else one the read itself met.
    void readStoredKey(Act act = Act::none, const QString& problem = QString());
    void showStoredKey(bool stored);
    void tellOutcome(Act act, bool stored, const QString& problem);
    void showProblem(const QString& text);
    void save();
    void clear();

    AIConfigStore& m_config;
    UrlOpener& m_opener;
    AIProvider m_shownProvider;
    quint64 m_keyRead = 0; // the latest read; older answers are dropped

    ToggleSwitch* m_enabled = nullptr;
    QComboBox* m_provider = nullptr;
    QWidget* m_storedRow = nullptr;
    QPushButton* m_clear = nullptr;
    QLineEdit* m_keyField = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_link = nullptr;
    QWidget* m_problem = nullptr;
    QLabel* m_problemText = nullptr;
    ReaderNotice* m_notice = nullptr;
    QUrl m_linkUrl;
};
