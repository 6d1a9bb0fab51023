// The design floor the benchmark measures start-up and memory against: a
// plain Win32 program with only what the main window's design needs and
// nothing of ours around it. The three skin pictures decoded from the skin
// module, the command and window-button pictures from the same bitmap strips,
// two check-box report list views with the program's columns and two rows each,
// the hotkey-kind combo box and the notification-area icon, added as the
// program adds it: on the first timer message once the shown window is idle,
// the shell's round trip kept out of the start. Like the bare
// floor, a WM_USER key-down moves the foreground window one step
// (bench/FloorStep.h).
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "resources/ResourceIds.h"
#include "bench/FloorStep.h"

namespace {

// Builds one borderless popup window, fills it with controls and runs its message loop until the
// window is destroyed. WinMain first decodes the skins and cuts the image lists into TheFloor, the
// shared state that Paint reads, so both must be loaded before the window is first shown.
// FloorProc then offers each message to FloorSlotEvent and handles painting, the tray timer and
// shutdown itself. The tray icon is added from a timer and removed on WM_DESTROY, with both
// requests built by TrayIcon so that they name the same icon.
const char* const FloorClass = "DesignFloor";
// WM_APP starts the range reserved for applications, so the shell's callback cannot collide with
// system messages or the WM_USER messages of control classes.
constexpr UINT TrayCallback = WM_APP;
constexpr UINT_PTR TrayIconTimerId = 2;
constexpr int Width = 500;
constexpr int Height = 358;

struct Floor {
    HBITMAP skin = nullptr;      // the main window's background
    HBITMAP dialogSkins[2] = {};  // decoded at start as the program does
    HIMAGELIST commandLooks = nullptr;
    HIMAGELIST windowButtonLooks = nullptr;
};
Floor TheFloor;

// The manager must stay the first member: libjpeg hands back only a pointer to it, and JumpOut
// casts that pointer to the whole struct to reach the jump buffer.
struct JpegFailure {
    jpeg_error_mgr manager;
    jmp_buf escape;
};

// Stands in for libjpeg's default error_exit, which ends the process. An error_exit handler must
// not return to the library, so control jumps back to the setjmp in DecodeSkin.
void JumpOut(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegFailure*>(info->err)->escape, 1);
}

// A top-down 24-bit DIB section of JPEG resource `id` of the module, or none.
HBITMAP DecodeSkin(HMODULE module, int id)
{
    // A null module or a missing resource falls through the chain as null, so LoadSkins can call
    // this without checking that the DLL loaded. The caller owns the returned bitmap.
    HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(id), "JPEG") : nullptr;
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    if (!loaded)
        return nullptr;
    const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, found);
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    // jpeg_std_error fills in every handler, so error_exit can be replaced only after it.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JumpOut;
    HBITMAP bitmap = nullptr;
    // The jump target is set before the first call that can fail, jpeg_create_decompress included.
    // Setting it later would let an early error jump through an unfilled buffer.
    if (setjmp(failure.escape)) {
        jpeg_destroy_decompress(&info);
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // A 24-bit DIB stores blue, green, red, so asking for that order lets rows be decoded straight
    // into the bitmap. It must come after jpeg_read_header, which sets the default output space,
    // and before jpeg_start_decompress, which fixes it.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = LONG(info.output_width);
    // The negative height makes the DIB top-down, matching the order in which libjpeg delivers
    // rows.
    header.bmiHeader.biHeight = -LONG(info.output_height);
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    // DIB rows are padded to a multiple of four bytes. A width of 501 gives 1503 bytes, rounded up
    // to 1504; a width of 500 gives 1500, which needs no padding.
    const size_t stride = (size_t(info.output_width) * 3 + 3) & ~size_t(3);
    while (bitmap && info.output_scanline < info.output_height) {
        JSAMPROW row = static_cast<unsigned char*>(bits) + size_t(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return bitmap;
}

void LoadSkins()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // Keeps everything up to and including the last backslash: "C:\App\x.exe" has it at index 6,
    // so seven characters remain, "C:\App\". With no backslash, npos + 1 wraps to 0 and the folder
    // becomes empty.
    folder.resize(folder.rfind('\\') + 1);
    HMODULE module = LoadLibraryA((folder + "HotkeyRC.dll").c_str());
    TheFloor.skin = DecodeSkin(module, 1);
    TheFloor.dialogSkins[0] = DecodeSkin(module, 2);
    TheFloor.dialogSkins[1] = DecodeSkin(module, 3);
    if (module)
        FreeLibrary(module);
}

HIMAGELIST LoadLooks(int bitmapId, int size)
{
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24, 0, 18);
    HBITMAP strip = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmapId));
    // The strip is cut into images as wide as the list's image size, numbered from the left. The
    // list keeps its own copy of the pixels, so the strip can be deleted straight afterwards.
    ImageList_Add(list, strip, nullptr);
    DeleteObject(strip);
    return list;
}

HWND MakeChild(HWND parent, const char* windowClass, DWORD style, int left, int top, int width, int height)
{
    HWND child = CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, left, top, width,
                                 height, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Controls start out with the old system font. The stock font is shared, so nobody has to
    // delete it.
    SendMessageA(child, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
}

void AddRow(HWND list, int index, const char* key, const char* action, const char* parameter)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<char*>(key);
    // Inserting creates the row with the text of column 0. The same struct is then reused with
    // iSubItem 1 and 2, since the other columns can be filled only once the row exists.
    SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item));
    const char* texts[] = {action, parameter};
    for (int column = 1; column <= 2; ++column) {
        item.iSubItem = column;
        item.pszText = const_cast<char*>(texts[column - 1]);
        SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(index), LPARAM(&item));
    }
    // The check box is a state image, which exists only because MakeList turned on
    // LVS_EX_CHECKBOXES before any row was added.
    ListView_SetCheckState(list, index, TRUE);
}

HWND MakeList(HWND parent, const char* firstColumn)
{
    // Both lists get this same rectangle. Its right edge, 44 + 441 = 485, lines up with the combo
    // box at 356 + 129.
    HWND list = MakeChild(parent, WC_LISTVIEWA, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 44, 64, 441, 281);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const struct {
        const char* caption;
        // The widths add up to 500, more than the 441 of the list, so the list scrolls sideways.
        int width;
    } columns[] = {{firstColumn, 100}, {"Action", 150}, {"Parameter", 250}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<char*>(columns[i].caption);
        column.cx = columns[i].width;
        SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), LPARAM(&column));
    }
    const COLORREF background = RGB(0xDD, 0xDD, 0xAA);
    SendMessageA(list, LVM_SETBKCOLOR, 0, background);
    // The list view keeps the colour behind text apart from its own background, so both are set to
    // match.
    SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, background);
    return list;
}

void MakeControls(HWND window)
{
    // The height of 200 includes the dropped-down list, not just the closed box.
    HWND combo = MakeChild(window, WC_COMBOBOXA, CBS_DROPDOWNLIST | WS_VSCROLL, 356, 40, 129, 200);
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("Notebook Fn Hotkey"));
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("Normal Hotkey"));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    HWND normal = MakeList(window, "Hotkey");
    AddRow(normal, 0, "Ctrl+Alt+A", "Move Window To Right", "3");
    AddRow(normal, 1, "Ctrl+Alt+B", "Move Window To Left", "3");
    HWND fn = MakeList(window, "Fn Hotkey");
    AddRow(fn, 0, "Fn+A", "Move Window To Right", "3");
    AddRow(fn, 1, "Fn+B", "Move Window To Left", "3");
}

NOTIFYICONDATAA TrayIcon(HWND window)
{
    NOTIFYICONDATAA icon{};
    // The size tells the shell which layout of the struct it is given, and so which fields it may
    // read.
    icon.cbSize = NOTIFYICONDATAA_V2_SIZE;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = TrayCallback;
    icon.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(ApplicationIconId));
    lstrcpynA(icon.szTip, "Hotkey", sizeof icon.szTip);
    return icon;
}

// Composes the whole window in a memory bitmap and copies it to the screen in one step, so no
// half-drawn state shows.
void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(window, &paint);
    HDC buffer = CreateCompatibleDC(screen);
    HBITMAP back = CreateCompatibleBitmap(screen, Width, Height);
    HGDIOBJ old = SelectObject(buffer, back);
    HDC skin = CreateCompatibleDC(screen);
    if (TheFloor.skin) {
        HGDIOBJ oldSkin = SelectObject(skin, TheFloor.skin);
        BitBlt(buffer, 0, 0, Width, Height, skin, 0, 0, SRCCOPY);
        SelectObject(skin, oldSkin);
    } else {
        RECT all{0, 0, Width, Height};
        FillRect(buffer, &all, GetSysColorBrush(COLOR_BTNFACE));
    }
    DeleteDC(skin);
    // Each button has three consecutive images, of which the first is drawn. Button 4 takes image
    // 12 at y = 80 + 160 = 240.
    for (int i = 0; i < 6; ++i)
        ImageList_Draw(TheFloor.commandLooks, i * 3, buffer, 8, 80 + 40 * i, ILD_NORMAL);
    ImageList_Draw(TheFloor.windowButtonLooks, 0, buffer, 460, 8, ILD_NORMAL);
    ImageList_Draw(TheFloor.windowButtonLooks, 3, buffer, 476, 8, ILD_NORMAL);
    BitBlt(screen, 0, 0, Width, Height, buffer, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(buffer, old);
    DeleteObject(back);
    DeleteDC(buffer);
    EndPaint(window, &paint);
}

LRESULT CALLBACK FloorProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (FloorSlotEvent(window, msg, wParam, lParam))
        return 0;
    switch (msg) {
    case WM_ERASEBKGND:
        // Paint covers the entire client area, so erasing is reported as done; a real erase would
        // only add flicker.
        return 1;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_TIMER:
        if (wParam == TrayIconTimerId) {
            // Timers repeat until killed, so this makes it fire once and the icon is added a
            // single time.
            KillTimer(window, TrayIconTimerId);
            NOTIFYICONDATAA icon = TrayIcon(window);
            Shell_NotifyIconA(NIM_ADD, &icon);
        }
        return 0;
    case WM_DESTROY: {
        // The shell finds the icon by window and uID. If the window goes before the timer has
        // fired, the delete merely fails and its result is ignored.
        NOTIFYICONDATAA icon = TrayIcon(window);
        Shell_NotifyIconA(NIM_DELETE, &icon);
        PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    // Registers the list view class, without which creating the lists in MakeControls would fail.
    InitCommonControlsEx(&controls);
    LoadSkins();
    TheFloor.commandLooks = LoadLooks(CommandButtonsBitmapId, 32);
    TheFloor.windowButtonLooks = LoadLooks(WindowButtonsBitmapId, 14);
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = FloorProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ApplicationIconId));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = FloorClass;
    RegisterClassA(&windowClass);
    // WS_POPUP alone has no frame, so the client area is the full 500 by 358 that Paint assumes.
    // WS_CLIPCHILDREN keeps its final copy from drawing over the controls.
    HWND window = CreateWindowExA(0, FloorClass, "DesignFloor", WS_POPUP | WS_CLIPCHILDREN, 390, 333, Width, Height,
                                  nullptr, nullptr, instance, nullptr);
    MakeControls(window);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    // Sends WM_PAINT at once instead of leaving it to the loop, so the design is drawn before the
    // tray timer starts.
    UpdateWindow(window);
    SetTimer(window, TrayIconTimerId, USER_TIMER_MINIMUM, nullptr);
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on an error; comparing with > 0 ends the loop for
    // both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
