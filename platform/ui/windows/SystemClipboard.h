#pragma once
// The system clipboard as a Clipboard, opened in the name of one window.
// Text crosses as UTF-16 (CF_UNICODETEXT, NUL terminated); the system makes
// the other text formats of it for programs that ask for them.
#include "platform/ui/Clipboard.h"
#include "platform/ui/NativeWindow.h"

namespace orv::ui::win {

class SystemClipboard final : public Clipboard {
public:
    explicit SystemClipboard(WindowHandle owner = nullptr) : m_owner(owner) {}
    ~SystemClipboard() override;
    SystemClipboard(const SystemClipboard&) = delete;
    SystemClipboard& operator=(const SystemClipboard&) = delete;

    // The window it opens as (null: it cannot be opened). A change closes it
    // first when it is open.
    void SetOwner(WindowHandle owner);

    bool Open() override;
    bool Close() override;
    bool IsOpen() const override { return m_open; }
    bool Empty() override;
    bool SetData(unsigned format, std::vector<std::uint8_t> data) override;
    bool GetData(unsigned format, std::vector<std::uint8_t>& data) const override;
    // Any format but text is read straight from the locked block.
    bool ReadData(unsigned format, const std::function<void(const std::uint8_t*, std::size_t)>& read) const override;
    bool IsFormatAvailable(unsigned format) const override;

private:
    WindowHandle m_owner;
    bool m_open = false;
};

}  // namespace orv::ui::win
