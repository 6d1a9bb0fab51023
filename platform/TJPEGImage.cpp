#include "platform/TJPEGImage.h"

#include "platform/Exception.h"
#include "platform/TResourceStream.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// One decoding run. libjpeg reports errors by calling error_exit, which
// must not return; it jumps back to Decompress, whose frame holds nothing
// with a destructor. The run's state lives here, outside that frame, so it
// is still valid after the jump.
struct JpegRun {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOut(j_common_ptr info)
{
    auto* run = reinterpret_cast<JpegRun*>(info->client_data);
    info->err->format_message(info, run->message);
    longjmp(run->escape, 1);
}

// A warning (corrupt data, a premature end) means a damaged picture: fail.
void FailOnWarning(j_common_ptr info, int level)
{
    if (level < 0)
        JumpOut(info);
}

void Silent(j_common_ptr)
{
}

// Hands out the memory for the pixel rows once the size is known; nullptr
// when it cannot.
using RowsProvider = std::function<uint8_t*(int width, int height, size_t& stride)>;

bool Decompress(JpegRun& run, const unsigned char* data, size_t size, const RowsProvider& rowsFor)
{
    run.info.err = jpeg_std_error(&run.errors);
    run.errors.error_exit = JumpOut;
    run.errors.emit_message = FailOnWarning;
    run.errors.output_message = Silent;
    run.info.client_data = &run;
    if (setjmp(run.escape)) {
        jpeg_destroy_decompress(&run.info);
        return false;
    }
    jpeg_create_decompress(&run.info);
    jpeg_mem_src(&run.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&run.info, TRUE);
    run.info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&run.info);
    size_t stride = 0;
    uint8_t* rows = rowsFor(int(run.info.output_width), int(run.info.output_height), stride);
    if (!rows) {
        snprintf(run.message, sizeof run.message, "Out of memory for the picture");
        jpeg_destroy_decompress(&run.info);
        return false;
    }
    while (run.info.output_scanline < run.info.output_height) {
        JSAMPROW row = rows + size_t(run.info.output_scanline) * stride;
        jpeg_read_scanlines(&run.info, &row, 1);
    }
    jpeg_finish_decompress(&run.info);
    jpeg_destroy_decompress(&run.info);
    return true;
}

}  // namespace

TJPEGImage::TJPEGImage() : pixels_(std::make_unique<TBitmap>())
{
}

void TJPEGImage::LoadFromMemory(const void* data, size_t size)
{
    if (size > ULONG_MAX)
        throw EInvalidGraphic("JPEG picture too large");
    auto decoded = std::make_unique<TBitmap>();
    auto rowsFor = [&decoded](int width, int height, size_t& stride) -> uint8_t* {
        try {
            decoded->SetSize(width, height);
            stride = size_t(decoded->Stride());
            return decoded->ScanLine(0);  // top-down: the rows follow on
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    JpegRun run{};
    if (!Decompress(run, static_cast<const unsigned char*>(data), size, rowsFor))
        throw EInvalidGraphic(std::string("Invalid JPEG picture: ") + run.message);
    pixels_ = std::move(decoded);
    Changed();
}

void TJPEGImage::LoadFromStream(TResourceStream& stream)
{
    std::vector<uint8_t> rest(stream.Size() - stream.Position());
    stream.Read(rest.data(), rest.size());
    LoadFromMemory(rest.data(), rest.size());
}

void TJPEGImage::DrawStretched(HDC dc, const RECT& rect, bool transparent) const
{
    pixels_->DrawStretched(dc, rect, transparent);
}
