#pragma once
// CImageEngine: the image being edited as a ring of eight history images, the
// pixel access of every edit, and the view transform that maps it to the window.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/crt/Convert.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Drawing.h"
#include "platform/imaging/Graphics.h"

namespace orv {

struct IntPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

struct ViewRect {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// A callable passed down for the length of one call, by reference: unlike
// std::function it never allocates, so handing work to the effect frames
// cannot run out of memory half-way through a multi-pass effect. It refers
// to the caller's callable and must not be kept beyond the call.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
    FunctionRef(F&& f) noexcept
        : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          m_call([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}
    R operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

private:
    void* m_object;
    R (*m_call)(void*, Args...);
};

class CImageEngine {
public:
    static constexpr int HistorySize = 8;

    CImageEngine();
    ~CImageEngine();
    CImageEngine(const CImageEngine&) = delete;
    CImageEngine& operator=(const CImageEngine&) = delete;

    // ------------------------------------------------------------ record
    std::array<std::unique_ptr<img::Bitmap>, HistorySize> Images;
    std::int32_t Current = -1;
    std::int32_t Count = 0;
    std::int32_t RedoCount = 0;
    std::array<std::int32_t, HistorySize> Widths{};
    std::array<std::int32_t, HistorySize> Heights{};
    std::int32_t JpegQuality = 90;
    double Zoom = 1.0;
    double PreviousZoom = 1.0;
    std::uint32_t BitmapBackColor = 0xFFFFFFFFu;
    std::int32_t ViewWidth = 0;
    std::int32_t ViewHeight = 0;
    std::uint32_t FrameColor = 0xFFD3D3D3u;
    img::BitmapData PixelLock{};
    img::BitmapData ScratchLock{};
    std::uint8_t* Pixels = nullptr;
    std::unique_ptr<img::Bitmap> Scratch;
    std::uint8_t* ScratchPixels = nullptr;
    bool Modified = false;
    bool RotatePreview = false;
    float RotateAngle = 45.0f;
    IntPoint DragAnchor{-1, -1};
    IntPoint ViewCentre{0, 0};
    bool OverflowX = false;
    bool OverflowY = false;
    std::array<std::int32_t, 256> Histogram{};

    // ------------------------------------------------------------ history
    bool PushHistory();
    bool UndoEnable() const;
    bool RedoEnable() const;
    void Undo();
    void Redo();
    void Empty();
    void NewImage(std::int32_t width, std::int32_t height);

    // Convenience for callers: the current image and its size (null / 0 when empty).
    img::Bitmap* CurrentImage() const { return Count > 0 && Current >= 0 ? Images[Current].get() : nullptr; }
    std::int32_t CurrentWidth() const { return Count > 0 && Current >= 0 ? Widths[Current] : 0; }
    std::int32_t CurrentHeight() const { return Count > 0 && Current >= 0 ? Heights[Current] : 0; }

    // ------------------------------------------------------------ view geometry
    void SetViewSize(std::int32_t width, std::int32_t height);
    void UpdateOverflow();
    ViewRect ImageViewRect() const;
    // The zoom operations; each reports whether it changed the view.
    bool ZoomInStep();
    bool ZoomOutStep();
    bool FitZoom();
    bool SetZoom(double value);
    void CentreView();
    // Image pixel under a window point, and the window point of an image
    // pixel; windowWidth / windowHeight are the outer size of the control
    // window, whose parity decides the one-pixel offset at zoom 1.
    IntPoint WindowToImage(double zoom, std::int32_t x, std::int32_t y) const;
    IntPoint ImageToWindow(double zoom, std::int32_t ix, std::int32_t iy, std::int32_t windowWidth,
                           std::int32_t windowHeight) const;
    void SetViewOrigin(std::int32_t px, std::int32_t py);
    void StartPan(std::int32_t x, std::int32_t y);
    bool PanTo(std::int32_t x, std::int32_t y);
    void EndPan();

    // ------------------------------------------------------------ pixel access
    bool LockPixels();
    void UnlockPixels();
    bool BeginEffect();
    void EndEffect();

    // The frame plumbing that every effect shares, written once. Each returns
    // false when the edit was abandoned (no image, or the frame would not open).
    // In place: PushHistory, LockPixels, work(pixels, width, height), UnlockPixels.
    using InPlaceWork = FunctionRef<void(std::uint32_t* pixels, int width, int height)>;
    bool RunInPlace(InPlaceWork work);
    // Source and target: PushHistory, BeginEffect, work(source, target, width, height), EndEffect.
    using EffectWork = FunctionRef<void(const std::uint32_t* source, std::uint32_t* target, int width, int height)>;
    bool RunEffect(EffectWork work);
    // A history step whose new image the work writes whole from the image
    // before it: work(source, target, width, height) reads source and must
    // write every pixel of target (the next slot of the ring, not cleared).
    // The old image is read once and the new one written once; no copy is
    // made first. A work that throws leaves the step holding an unchanged
    // copy, as RunInPlace does.
    using MapWork = FunctionRef<void(const std::uint32_t* source, std::uint32_t* target, int width, int height)>;
    bool RunMapped(MapWork work);
    // One more source/target pass on the current image without a history step
    // (the later passes of the multi-pass effects).
    bool RunEffectPass(EffectWork work);

    // A transparent bitmap of the size: the spare one when it fits (cleared),
    // else a new one; null when it cannot be had. Give it back with KeepAsSpare.
    std::unique_ptr<img::Bitmap> ClearedBitmap(int width, int height);
    void KeepAsSpare(std::unique_ptr<img::Bitmap> bitmap);

    // ------------------------------------------------------------ files and pixel arrays
    bool LoadImage(const std::string& fileName);
    bool SaveImage(const std::string& fileName, std::int32_t type);
    // Writes the current image with the encoder of mimeType at quality (0..100,
    // for the encoders that take one); Modified becomes false when it was
    // written. SaveImage chooses the MIME type and JpegQuality; hosts use it
    // for the types SaveImage has no number for (the CLI's .save of WebP).
    bool SaveImageAs(const std::string& fileName, const std::string& mimeType, int quality);
    bool LoadFromImageArray(const std::uint8_t* data, std::size_t byteCount, std::int32_t width, std::int32_t height);
    // The current image's bytes (4 x width x height, ARGB32 memory order); empty when there is no image.
    std::vector<std::uint8_t> ImageBytes() const;
    static bool FileReadable(const std::string& name);

    // ------------------------------------------------------------ orientation, scaling, histograms
    void RotateFlip(std::int32_t type);
    void ScaleImage(double scaleX, double scaleY);
    void CropImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Turns the current image by RotateAngle as one history step, exactly as
    // the rotated preview shows it in the image's own rectangle (turned,
    // enlarged to cover, cropped to the old size). False without a step.
    bool ApplyRotation();
    // channel: 2 red, 1 green, 0 blue (the byte of the pixel), or -1 for luminance.
    // False when there is no image; the counts are left in Histogram.
    bool ComputeHistogram(int channel);

    // ------------------------------------------------------------ image drawing
    // Shapes drawn into the current image after one history step, with the
    // pen and the fill of the caller's tool settings (null: none), on a
    // graphics made for the one call, with hard edges. A shape that only has
    // an outline is not drawn, and makes no step, without a pen; a filled
    // shape without a pen is filled only, without a brush outlined only.
    // Each returns true when it made its history step and drew; false when
    // there was no image or nothing to draw with (no step), or when the
    // drawing ran out of memory (the step then holds the image as it was).
    bool ImageDrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, const img::Pen* pen);
    bool ImageDrawLines(const img::Point* points, std::int32_t count, const img::Pen* pen);
    bool ImageDrawBeziers(const img::Point* points, std::int32_t count, const img::Pen* pen);
    bool ImageDrawCurve(const img::Point* points, std::int32_t count, const img::Pen* pen);
    bool ImageDrawArc(const img::Rect& rect, float startAngle, float sweepAngle, const img::Pen* pen);
    bool ImageDrawClosedCurve(const img::Point* points, std::int32_t count, const img::Pen* pen,
                              const img::Brush* brush);
    bool ImageDrawPolygon(const img::Point* points, std::int32_t count, const img::Pen* pen, const img::Brush* brush,
                          img::FillMode mode);
    bool ImageDrawPie(const img::Rect& rect, float startAngle, float sweepAngle, const img::Pen* pen,
                      const img::Brush* brush);
    bool ImageDrawRectangle(const img::Rect& rect, const img::Pen* pen, const img::Brush* brush);
    bool ImageDrawEllipse(const img::Rect& rect, const img::Pen* pen, const img::Brush* brush);
    bool ImageDrawRectangles(const img::Rect* rects, std::int32_t count, const img::Pen* pen, const img::Brush* brush);
    bool ImageDrawEllipses(const img::Rect* rects, std::int32_t count, const img::Pen* pen, const img::Brush* brush);
    // The text (UTF-8) with its top-left corner at (x, y), filled with the
    // brush. The step is made even when there is no font or brush to draw with.
    bool ImageDrawString(std::int32_t x, std::int32_t y, const std::string& text, const img::Font* font,
                         const img::Brush* brush);
    // The bitmap at its natural size; no step without a bitmap.
    bool ImageDrawImage(const img::Bitmap* bitmap, std::int32_t x, std::int32_t y);
    // Strokes of the freehand tools, which make one history step before a
    // series of them: drawn into the current image without a step of their own.
    void ImageStrokeLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, const img::Pen* pen);
    void ImageStrokePolygon(const img::Point* points, std::int32_t count, const img::Pen* pen,
                            const img::Brush* brush, img::FillMode mode);

    // ------------------------------------------------------------ freehand tools
    // Blends the colour into pixel (x, y) of the current image, no history
    // step: alpha 255 sets the pixel to the colour; any other alpha a moves
    // each channel a / 255 of the way to the colour's (truncated) and makes
    // the pixel opaque. A point outside the image changes nothing.
    void BlendPixel(std::int32_t x, std::int32_t y, std::uint32_t colour);
    // One history step, then BlendPixel at each point that lies inside the
    // image, in order: a point listed twice is blended twice. False when
    // there was no step (no image).
    bool BlendPixels(const img::Point* points, std::int32_t count, std::uint32_t colour);
    // One history step for a series of ImageStrokeLine and
    // ImageStrokePolygon calls made by strokes. False when there was no step
    // (strokes is not run), or when the strokes ran out of memory half-way
    // (the step then holds the image as it was).
    bool ImageStrokeSeries(FunctionRef<void()> strokes);
    // Halves the red of the red pupil found in the rectangle: the bounding
    // box of the strongly red pixels of the disc inscribed in the rectangle
    // gives a disc, in which every pixel but the bright ones (all channels
    // 140 or more, the highlight) loses half its red. Only the pixels of the
    // rectangle and of the disc that lie inside the image are read and
    // written. False when PushHistory fails; otherwise one history step,
    // also when no red was found.
    bool RedEye(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // Closes whatever pixel frame an abandoned operation left open: the locks
    // are released and the scratch image is dropped. Safe to call at any time.
    void CloseFrames() noexcept;

private:
    // Every history step makes its new image completely before the ring
    // moves, so a step that runs out of memory changes nothing at all.
    // The bitmap of the next slot when a step of this size may overwrite it
    // in place (the same size, ARGB32, unlocked); null otherwise. Only steps
    // whose filling cannot fail once it has begun may write into it.
    img::Bitmap* ReusableNextSlot(int width, int height) const;
    // The ring step, once the new image is complete: the image goes into the
    // next slot (null: the slot's own bitmap was rewritten in place), Current
    // moves on, Count grows until the ring is full. Cannot fail.
    void CommitStep(std::unique_ptr<img::Bitmap> image) noexcept;
    // The frame of the image drawing operations: PushHistory, then draw on a
    // graphics of the new current image. False when there was no step.
    bool DrawAfterStep(FunctionRef<void(img::Graphics&)> draw);
    // CommitStep for a step that may change the size: the view re-centres.
    void FinishResizedStep(std::unique_ptr<img::Bitmap> image) noexcept;
    // Puts back the pixels the current history step was copied from, so an
    // edit abandoned half-way leaves its step holding an unchanged copy.
    void RestoreStepSource() noexcept;
    // The bitmap a step of this size writes its new image into: the next
    // slot when it can be overwritten, else a new bitmap left in fresh (null
    // when it cannot be had).
    img::Bitmap* StepTarget(int width, int height, std::unique_ptr<img::Bitmap>& fresh) const;
    // Replaces the whole history with one image (load, array, new image).
    void StartHistory(std::unique_ptr<img::Bitmap> image);


    // The scratch image of the last effect, kept for the next one of the same
    // size: clearing mapped memory is much cheaper than faulting in fresh
    // zero pages from many cores at once.
    std::unique_ptr<img::Bitmap> m_spareScratch;
};

}  // namespace orv
