#include "frames/JpegErrors.h"

#include <array>

namespace {

// Indexed by code - 1000. Only 1005 is ever raised; the other codes of the range have no
// text, which the library reports as a bogus message code.
constexpr auto s_addonMessages = [] {
    std::array<const char*, kJpegLastAddonCode - kJpegFirstAddonCode + 1> messages{};
    messages[kJpegErrorBmpColorSpace - kJpegFirstAddonCode] = "BMP output must be grayscale or RGB";
    return messages;
}();

// A broken picture is counted by the caller as a failed fetch; printing the library's text
// too would write a line on the standard error stream for every frame of a broken stream.
void KeepMessageQuiet(j_common_ptr /*decompressor*/) {}

// Returns to the driver. Only libjpeg's C frames and our callbacks, which hold nothing that
// needs destroying, lie between here and the setjmp.
[[noreturn]] void EscapeFromFatalError(j_common_ptr decompressor) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(decompressor->err);
    std::longjmp(manager->escape, 1);
}

}  // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& manager) {
    jpeg_error_mgr* standard = jpeg_std_error(&manager.pub);
    standard->error_exit = EscapeFromFatalError;
    standard->output_message = KeepMessageQuiet;
    standard->addon_message_table = s_addonMessages.data();
    standard->first_addon_message = kJpegFirstAddonCode;
    standard->last_addon_message = kJpegLastAddonCode;
    return standard;
}

void RaiseJpegError(j_decompress_ptr decompressor, int code) {
    decompressor->err->msg_code = code;
    (*decompressor->err->error_exit)(reinterpret_cast<j_common_ptr>(decompressor));
    // error_exit is ours and never returns; should anyone replace it, stop here anyway.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(decompressor->err)->escape, 1);
}
