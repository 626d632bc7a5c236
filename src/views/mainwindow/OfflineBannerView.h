#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class ReaderNotice;

// The offline banner's row: a "no Wi-Fi" symbol, the message (at most two
// lines) and a close button, on a rounded card.
class OfflineBannerView : public QWidget
{
    Q_OBJECT

public:
    OfflineBannerView(const QString& message, std::function<void()> onDismiss, QWidget* parent = nullptr);

    static constexpr QSize windowSize{420, 44};
    // Space between the top of the screen's usable area and the banner.
    static constexpr int topMargin = 20;

    // The floating window that holds the banner: frameless, above other
    // windows, on every desktop, never taking the keyboard focus.
    static QWidget* makeWindow();
    // Puts a new banner with this message in the window, replacing the old one.
    static OfflineBannerView* setContent(QWidget* window, const QString& message,
                                         std::function<void()> onDismiss);

    QString message() const;
    // Once the banner is on screen: a screen reader hears its message once,
    // wherever the keyboard is. Its window is a tool tip, which readers
    // present only when asked to speak tool tips.
    void tellReader();
    QToolButton* closeButton() const { return m_closeButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_messageLabel = nullptr;
    QToolButton* m_closeButton = nullptr;
    ReaderNotice* m_notice = nullptr;
};
