/*
 * Fetches the counts of four histograms from the control and paints them as one plot.
 * HistogramDialog::refresh calls the control and hands the lists to HistogramPlot::setCounts,
 * which stores them and asks Qt for a repaint; paintEvent then draws from the stored lists without
 * calling the control. The logarithmic switch changes just the scale, so it repaints the same
 * counts.
 */
#include "hosts/qt/studio/HistogramDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "hosts/qt/studio/MemberCalls.h"

namespace orv::studio {

HistogramPlot::HistogramPlot(QWidget* parent) : QWidget(parent) { setMinimumSize(300, 160); }

void HistogramPlot::setCounts(const std::array<QList<int>, 4>& counts) {
    m_counts = counts;
    update();
}

void HistogramPlot::setLogarithmic(bool on) {
    m_log = on;
    update();
}

void HistogramPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 24, 28));
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    // The loops below index 0 to 255 without a check, so a luminance list of another length ends
    // the painting here.
    if (m_counts[3].size() != 256) {
        p.setPen(Qt::lightGray);
        p.drawText(rect(), Qt::AlignCenter, tr("No image"));
        return;
    }
    // log1p maps a count of 0 to 0, where a plain logarithm has no finite value; a count of 999
    // becomes about 6.9.
    auto level = [&](int count) { return m_log ? std::log1p(static_cast<double>(count)) : static_cast<double>(count); };
    // Starting at 1 keeps the division in point defined when all counts are 0. One maximum serves
    // the four lists, so their heights can be compared.
    double top = 1;
    for (const QList<int>& c : m_counts)
        for (int v : c) top = std::max(top, level(v));
    auto point = [&](int i, int count) {
        return QPointF(area.left() + area.width() * i / 255.0, area.bottom() - area.height() * level(count) / top);
    };
    // Luminance: a grey area; the channels: lines over it.
    QPainterPath fill(QPointF(area.left(), area.bottom()));
    for (int i = 0; i < 256; ++i) fill.lineTo(point(i, m_counts[3][i]));
    fill.lineTo(area.right(), area.bottom());
    fill.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(fill, QColor(150, 150, 150, 160));
    const QColor colours[3] = {QColor(240, 70, 70), QColor(70, 220, 90), QColor(80, 130, 255)};
    for (int channel = 0; channel < 3; ++channel) {
        // A channel without its 256 counts is left out; the luminance and the other channels still
        // appear.
        if (m_counts[channel].size() != 256) continue;
        QPainterPath line(point(0, m_counts[channel][0]));
        for (int i = 1; i < 256; ++i) line.lineTo(point(i, m_counts[channel][i]));
        p.setPen(QPen(colours[channel], 1.2));
        p.drawPath(line);
    }
    p.setPen(QColor(90, 90, 90));
    p.drawRect(area);
}

HistogramDialog::HistogramDialog(ITavlen* control, QWidget* parent)
    : QDialog(parent), m_control(control), m_plot(new HistogramPlot) {
    setObjectName(QStringLiteral("histogram"));
    setWindowTitle(tr("Histogram"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_plot, 1);
    auto* log = new QCheckBox(tr("Logarithmic counts"));
    connect(log, &QCheckBox::toggled, m_plot, &HistogramPlot::setLogarithmic);
    layout->addWidget(log);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* again = buttons->addButton(tr("Refresh"), QDialogButtonBox::ActionRole);
    connect(again, &QPushButton::clicked, this, &HistogramDialog::refresh);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    refresh();
}

void HistogramDialog::refresh() {
    std::array<QList<int>, 4> counts;
    const char* names[4] = {"GetRHistogram", "GetGHistogram", "GetBHistogram", "GetLHistogram"};
    // A missing row or a failed call leaves that list empty, which paintEvent takes as no data.
    for (int i = 0; i < 4; ++i)
        if (const MemberInfo* m = Member(names[i])) counts[static_cast<std::size_t>(i)] = Invoke(m_control, *m, {}).Value.value<QList<int>>();
    m_plot->setCounts(counts);
}

}  // namespace orv::studio
