#pragma once

#include <QPointF>

#include <cmath>
#include <optional>

// A press on a popup that may become a drag: the pointer's travel counts only
// once it has passed the start distance, so a small wobble stays a click.
class WatchPopupDrag
{
public:
    enum class Release
    {
        none,    // no press was under way
        click,   // released before it became a drag
        dragEnd, // released at the end of a drag
    };

    explicit WatchPopupDrag(double startDistance) : m_startDistance(startDistance) {}

    void press(const QPointF& globalPosition)
    {
        m_pressGlobal = globalPosition;
        m_dragging = false;
    }

    // The travel since the press, once the press has become a drag.
    std::optional<QPointF> move(const QPointF& globalPosition)
    {
        if (!m_pressGlobal)
            return std::nullopt;
        const QPointF travel = globalPosition - *m_pressGlobal;
        if (!m_dragging && std::hypot(travel.x(), travel.y()) >= m_startDistance)
            m_dragging = true;
        if (!m_dragging)
            return std::nullopt;
        return travel;
    }

    bool isPressed() const { return m_pressGlobal.has_value(); }

    Release release()
    {
        if (!m_pressGlobal)
            return Release::none;
        m_pressGlobal.reset();
        const bool dragged = m_dragging;
        m_dragging = false;
        return dragged ? Release::dragEnd : Release::click;
    }

private:
    double m_startDistance;
    std::optional<QPointF> m_pressGlobal;
    bool m_dragging = false;
};
