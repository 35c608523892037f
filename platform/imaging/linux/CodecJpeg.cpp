// JPEG through libjpeg-turbo. Errors leave by longjmp (see CodecPng.cpp for the
// rule: the setjmp function holds nothing with a destructor). libjpeg-turbo
// decodes straight into the bitmap's B, G, R, A layout; CMYK and YCCK files are
// converted here, Adobe's inverted CMYK included.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>

#include "platform/imaging/CodecFormats.h"

namespace orv::img::codec {

namespace {

// Progressive files may carry any number of scans, each costing a pass over
// the whole coefficient buffer; a hostile file with thousands of tiny scans
// would keep the decoder busy for minutes. No real encoder writes this many.
constexpr int MaxProgressiveScans = 500;

// The most pixels one byte of a JPEG can stand for. A block of 8 x 8 costs at
// least one bit in a scan (a progressive DC scan of the most subsampled
// component, at 4 x 4 sampling, covers 32 x 32 pixels with it): 1024 pixels a
// bit. Arithmetic coding could go below a bit a block; such files are refused
// beyond this density too.
constexpr std::uint64_t JpegPixelsPerByte = 8 * 1024;

// The quality from which the encoder stops subsampling the chroma.
constexpr int HighQuality = 90;

struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// Warnings about missing data mean part of the image would be invented grey:
// a truncated or damaged file is refused rather than shown half made up.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        JpegErrorExit(cinfo);
}

void JpegOutputMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->progressive_mode && d->input_scan_number > MaxProgressiveScans) JpegErrorExit(cinfo);
}

void InstallErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegErrorExit;
    errors.pub.emit_message = JpegEmitMessage;
    errors.pub.output_message = JpegOutputMessage;
}

struct JpegDecodeState {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    std::unique_ptr<Bitmap> bitmap;
    std::vector<std::uint8_t> cmykRow;
    ~JpegDecodeState() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

bool RunJpegDecode(JpegDecodeState* st, const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    j_decompress_ptr cinfo = &st->cinfo;
    if (setjmp(st->errors.jump)) return false;
    jpeg_create_decompress(cinfo);
    st->created = true;
    st->progress.progress_monitor = JpegProgress;
    cinfo->progress = &st->progress;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    // Before jpeg_start_decompress, which sets up buffers for the whole image
    // (a progressive file's coefficients).
    if (!ClaimAllowed(cinfo->image_width, cinfo->image_height, limits, size, JpegPixelsPerByte)) return false;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    const int w = static_cast<int>(cinfo->output_width), h = static_cast<int>(cinfo->output_height);
    if (cinfo->output_components != 4 || !Bitmap::SizeAllowed(w, h)) return false;
    st->bitmap = NewBitmap(w, h);
    if (!st->bitmap) return false;
    std::uint8_t* bits = st->bitmap->Bits();
    const std::size_t stride = static_cast<std::size_t>(st->bitmap->Stride());
    if (!cmyk) {
        while (cinfo->output_scanline < cinfo->output_height) {
            JSAMPROW rows[8];
            const JDIMENSION first = cinfo->output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(8, cinfo->output_height - first);
            for (JDIMENSION i = 0; i < count; ++i) rows[i] = bits + (first + i) * stride;
            jpeg_read_scanlines(cinfo, rows, count);
        }
        return true;
    }
    // Adobe applications store CMYK inverted (0 = full ink); libjpeg flags
    // their files by the Adobe marker.
    const bool inverted = cinfo->saw_Adobe_marker;
    st->cmykRow.resize(static_cast<std::size_t>(w) * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        JSAMPROW row = st->cmykRow.data();
        jpeg_read_scanlines(cinfo, &row, 1);
        const std::uint8_t* s = st->cmykRow.data();
        std::uint8_t* d = bits + y * stride;
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            unsigned c = s[0], m = s[1], ye = s[2], k = s[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            d[0] = static_cast<std::uint8_t>((ye * k + 127) / 255);
            d[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            d[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
            d[3] = 255;
        }
    }
    // jpeg_finish_decompress is left out on purpose: every pixel is in, and a
    // file that only lacks its end marker still shows.
    return true;
}

// Destination that grows a vector in large steps.
struct VectorDestination {
    jpeg_destination_mgr pub;
    std::vector<std::uint8_t>* out;
    bool failed;
};

constexpr std::size_t JpegChunk = 1 << 16;

void DestInit(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    try {
        d->out->resize(std::max(d->out->capacity(), JpegChunk));
    } catch (...) {
        d->failed = true;
    }
    if (d->failed) JpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
}

boolean DestEmpty(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const std::size_t used = d->out->size();
    try {
        d->out->resize(used * 2);
    } catch (...) {
        d->failed = true;
    }
    if (d->failed) JpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}

void DestTerm(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

struct JpegEncodeState {
    jpeg_compress_struct cinfo{};
    JpegErrors errors{};
    VectorDestination dest{};
    bool created = false;
    std::unique_ptr<ArgbRows> rows;
    ~JpegEncodeState() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

bool RunJpegEncode(JpegEncodeState* st, const Bitmap& image, int quality) {
    j_compress_ptr cinfo = &st->cinfo;
    if (setjmp(st->errors.jump)) return false;
    jpeg_create_compress(cinfo);
    st->created = true;
    st->dest.pub.init_destination = DestInit;
    st->dest.pub.empty_output_buffer = DestEmpty;
    st->dest.pub.term_destination = DestTerm;
    cinfo->dest = &st->dest.pub;
    cinfo->image_width = static_cast<JDIMENSION>(image.Width());
    cinfo->image_height = static_cast<JDIMENSION>(image.Height());
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;  // the colours as stored; alpha is not written
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    // From quality 90 up the chroma keeps full resolution (4:4:4), as the
    // common tools write it; below, libjpeg's 4:2:0 halves it both ways.
    if (quality >= HighQuality)
        for (int c = 0; c < cinfo->num_components; ++c) cinfo->comp_info[c].h_samp_factor = cinfo->comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(st->rows->Row(static_cast<int>(cinfo->next_scanline))));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

std::unique_ptr<Bitmap> DecodeJpeg(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    JpegDecodeState st;
    InstallErrors(st.errors);
    st.cinfo.err = &st.errors.pub;
    if (!RunJpegDecode(&st, data, size, limits)) return nullptr;
    return std::move(st.bitmap);
}

bool EncodeJpeg(const Bitmap& image, int quality, std::vector<std::uint8_t>& out) {
    JpegEncodeState st;
    InstallErrors(st.errors);
    st.cinfo.err = &st.errors.pub;
    st.dest.out = &out;
    st.rows = std::make_unique<ArgbRows>(image);
    out.clear();
    const bool ok = RunJpegEncode(&st, image, quality < 0 ? 0 : (quality > 100 ? 100 : quality));
    if (!ok) out.clear();
    return ok;
}

}  // namespace orv::img::codec
