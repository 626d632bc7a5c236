#pragma once

#include <QWidget>

class QToolButton;

// The Watch tab's row of Back, Forward and Reload over the page. The tab
// says what each can do; a button that cannot act is dimmed, shows no hand
// and is no keyboard stop.
class WatchNavigationBar : public QWidget
{
    Q_OBJECT

public:
    explicit WatchNavigationBar(QWidget* parent = nullptr);

    // Each help text is the button's tool tip and accessible name.
    void setState(bool backEnabled, const QString& backHelp, bool forwardEnabled, const QString& forwardHelp);

    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QToolButton* reloadButton() const { return m_reload; }

private:
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_reload = nullptr;
};
