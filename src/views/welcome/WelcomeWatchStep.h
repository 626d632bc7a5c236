#pragma once

#include <QWidget>

class QSvgRenderer;

// The welcome flow's third step: a picture of the video tab with its word
// cards and captions, and two lines on what the tab does.
class WelcomeWatchStep : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomeWatchStep(QWidget* parent = nullptr);

    // The picture may use the offered height less room for the two lines,
    // but never less than 260 px.
    static int pictureMaxHeight(int offeredHeight);
    // Where the picture is drawn inside this step's rectangle.
    QRect pictureRect() const;

    static constexpr const char* pictureResource = ":/images/WelcomeWatch.svg";

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Picture;
    Picture* m_picture;
};
