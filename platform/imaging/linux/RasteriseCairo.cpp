// The band rasteriser on cairo: the job's figures as one cairo path, filled
// with the job's rule or stroked with its pen (butt caps, miter joins), with
// antialiasing off, into an A8 surface over the mask's memory.
#include <cairo.h>

#include "platform/imaging/Shapes.h"

namespace orv::img {

namespace {

// Adds the figure to the path in band coordinates. A figure that does not
// reach the band's rows (widened by the pad) changes no pixel in it: it
// crosses none of the band's scan lines.
void AddPath(cairo_t* cr, const Figure& f, const Rect& band, double pad) {
    if (f.bottom < band.Y - pad || f.top > double(band.Y) + band.Height + pad) return;
    const double ox = 0.5 - band.X, oy = 0.5 - band.Y;  // pixel centres on integer device coordinates
    cairo_move_to(cr, f.pts[0].x + ox, f.pts[0].y + oy);
    for (std::size_t i = 1; i < f.pts.size(); ++i) cairo_line_to(cr, f.pts[i].x + ox, f.pts[i].y + oy);
    if (f.closed) cairo_close_path(cr);
}

}  // namespace

bool RasteriseBand(const Job& job, const Rect& band, CoverageMask& mask) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, band.Width);
    mask.X = band.X;
    mask.Y = band.Y;
    mask.Width = stride;
    mask.Height = band.Height;
    mask.Alpha.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(band.Height), 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(mask.Alpha.data(), CAIRO_FORMAT_A8, band.Width, band.Height, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (!job.stroke) {
        cairo_set_fill_rule(cr, job.mode == FillMode::Alternate ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        for (const Figure& f : job.figs) AddPath(cr, f, band, job.pad);
        cairo_fill(cr);
    } else {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, MiterLimit);
        // Figures that start where their dash pattern starts share one stroke;
        // a figure cut out of a longer one continues the pattern where it was.
        auto stroke = [&](double start) {
            cairo_save(cr);
            cairo_matrix_t linear;
            cairo_matrix_init(&linear, job.linear[0], job.linear[1], job.linear[2], job.linear[3], 0, 0);
            cairo_set_matrix(cr, &linear);
            cairo_set_line_width(cr, job.width);
            if (!job.dashes.empty())
                cairo_set_dash(cr, job.dashes.data(), static_cast<int>(job.dashes.size()), job.dashOffset + start);
            cairo_stroke(cr);
            cairo_restore(cr);
        };
        bool any = false;
        for (const Figure& f : job.figs)
            if (f.dashStart == 0 || job.dashes.empty()) {
                AddPath(cr, f, band, job.pad);
                any = true;
            }
        if (any) stroke(0);
        if (!job.dashes.empty())
            for (const Figure& f : job.figs)
                if (f.dashStart != 0) {
                    AddPath(cr, f, band, job.pad);
                    stroke(f.dashStart);
                }
    }
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace orv::img
