#pragma once
// The histograms of the current image (GetRHistogram, GetGHistogram,
// GetBHistogram, GetLHistogram) drawn as a plot: the luminance filled in
// grey, the three channels as lines.
#include <QDialog>
#include <QList>
#include <QWidget>

#include <array>

#include "control/ITavlen.h"

class QCheckBox;

namespace orv::studio {

class HistogramPlot : public QWidget {
    Q_OBJECT
public:
    explicit HistogramPlot(QWidget* parent = nullptr);
    // Red, green, blue, luminance; 256 counts each (empty: no image).
    void setCounts(const std::array<QList<int>, 4>& counts);
    const std::array<QList<int>, 4>& counts() const { return m_counts; }
    void setLogarithmic(bool on);
    QSize sizeHint() const override { return {560, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QList<int>, 4> m_counts;
    bool m_log = false;
};

class HistogramDialog : public QDialog {
    Q_OBJECT
public:
    HistogramDialog(ITavlen* control, QWidget* parent = nullptr);
    HistogramPlot* plot() const { return m_plot; }

public slots:
    // Reads the histograms again.
    void refresh();

private:
    ITavlen* m_control;
    HistogramPlot* m_plot;
};

}  // namespace orv::studio
