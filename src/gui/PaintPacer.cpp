/*
 * Rate-limits immediate repaints per widget: a static table maps each widget pointer to its last
 * paint time on one shared clock, started at first use.
 */
#include "gui/PaintPacer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace zelvaro {

namespace {
constexpr qint64 FrameMs = 15;

QElapsedTimer& clock()
{
    static QElapsedTimer c = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return c;
}
} // namespace

bool paintNow(QWidget* widget)
{
    static QHash<const QWidget*, qint64> lastPaint;
    const qint64 now = clock().elapsed();
    auto it = lastPaint.find(widget);
    // Example: painted at 100 ms and asked again at 110 ms, the 10 ms gap is under 15, so only
    // update() is queued.
    if (it != lastPaint.end() && now - *it < FrameMs) {
        widget->update();
        return false;
    }
    widget->repaint();
    lastPaint.insert(widget, now);
    // Past 256 tracked widgets all times are forgotten, so each widget's next call paints at once.
    if (lastPaint.size() > 256) lastPaint.clear(); // widgets come and go with status windows
    return true;
}

} // namespace zelvaro
