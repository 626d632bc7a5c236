#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;
class SubtitleBar;
class WatchPage;
class WatchWarningCard;

// The Watch tab's video area: the web page filling it and, raised above the
// page and only as large as themselves, so clicks beside them reach the page,
// the error card (or the notice where no page can run), the subtitle line
// and the caption loading pill. The popup's widgets are its children too and
// follow `laidOut`. It keeps nothing of the video: the tab says what shows.
class WatchVideoArea : public QWidget
{
    Q_OBJECT

public:
    // What the error card says, if anything.
    enum class Problem
    {
        none,
        videoRefused, // the site refuses the video here: it can be watched in the browser
        videoStopped, // the player's page stopped: a reload brings it back
        pageStopped   // the browse page stopped: a reload brings it back
    };

    // A reason set: no page can run, and the notice says why.
    explicit WatchVideoArea(const QString& unavailableReason, QWidget* parent = nullptr);

    // The page under everything else, filling the area; the old one is the caller's.
    void setPage(WatchPage* page);
    // The player's own control bar, as fractions of the area's height (both 0:
    // none in sight); the caption line keeps clear of it while a player shows.
    void setPlayerControls(double top, double bottom);
    void showProblem(Problem problem);
    // Places the page and what lies over it; then `laidOut`.
    void layoutOverlays();

    WatchWarningCard* errorCard() const { return m_errorCard; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* openInBrowserButton() const { return m_openInBrowser; }
    // Shown instead of web pages where none can run.
    WatchWarningCard* unavailableNotice() const { return m_unavailableNotice; }
    SubtitleBar* subtitleBar() const { return m_subtitleBar; }
    QWidget* loadingPill() const { return m_loadingPill; }

signals:
    void laidOut();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The bottom edge for a caption overlay of this height.
    int captionBottom(int height) const;

    QPointer<WatchPage> m_page;
    double m_controlsTop = 0;
    double m_controlsBottom = 0;
    WatchWarningCard* m_errorCard = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_openInBrowser = nullptr;
    WatchWarningCard* m_unavailableNotice = nullptr;
    SubtitleBar* m_subtitleBar = nullptr;
    QWidget* m_loadingPill = nullptr;
};
