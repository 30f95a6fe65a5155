// Printer device contexts: CreateDC/CreateIC for a printer, documents and pages drawn through
// the GDI onto a cairo PDF surface at 300 dots per inch, the abort procedure, and the printer
// escapes (pass-through bytes make the job raw; otherwise the drawn pages become a PDF).
#include "dc.h"
#include "printer_hooks.h"
#include "spooler.h"
#include "surface_dc.h"

#include "win/kernel.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cstring>
#include <map>
#include <strings.h>

namespace kvt::print {
namespace {

// Letter comes to exactly 2550 by 3300 dots at this density; A4, which does not divide evenly, is
// cut down to 2480 by 3507.
constexpr int dots_per_inch = 300;
constexpr int margin = dots_per_inch / 4; // the unprintable edge of a laser page

// Sizes are portrait and in tenths of a millimetre, the unit of dmPaperWidth and dmPaperLength, so
// physical() can mix table values with the caller's own.
struct Paper {
    short code;
    int width_tenth_mm;
    int height_tenth_mm;
};
constexpr Paper papers[] = {
    {DMPAPER_LETTER, 2159, 2794},
    {DMPAPER_LEGAL, 2159, 3556},
    {DMPAPER_A4, 2100, 2970},
};

// What one printer device context carries between calls. A document runs StartDocA, then StartPage
// and EndPage for its pages, then EndDoc or AbortDoc. The pdf surface exists only inside a
// document: both ways out drop it before in_document is cleared.
struct PrinterDc {
    HANDLE printer = nullptr;
    DEVMODEA devmode{};
    bool information = false;
    // Set per device context, not per document: StartDocA leaves it in place, and null means
    // nobody is asked.
    ABORTPROC abort_proc = nullptr;
    bool in_document = false;
    bool page_open = false;
    // Set when the abort procedure refuses; StartDocA clears it, otherwise keep_going would refuse
    // the next document too.
    bool aborted = false;
    // Any count above zero makes EndDoc discard the drawn pages and send no PDF.
    DWORD raw_bytes = 0;
    int pages = 0;
    cairo_surface_t* pdf = nullptr;
    std::string pdf_bytes;

    // Full sheet in dots. An unknown paper code falls back to Letter, and an explicit positive
    // width or length overrides the code.
    SIZE physical() const {
        int w = 2159, h = 2794;
        if (devmode.dmFields & DM_PAPERSIZE) {
            for (const Paper& p : papers)
                if (p.code == devmode.dmPaperSize) w = p.width_tenth_mm, h = p.height_tenth_mm;
        }
        if ((devmode.dmFields & DM_PAPERWIDTH) && devmode.dmPaperWidth > 0)
            w = devmode.dmPaperWidth;
        if ((devmode.dmFields & DM_PAPERLENGTH) && devmode.dmPaperLength > 0)
            h = devmode.dmPaperLength;
        // Tenths of a millimetre to dots, 254 of them to the inch: a width of 1000 gives 300000 /
        // 254 = 1181.
        SIZE size{LONG(w * dots_per_inch / 254), LONG(h * dots_per_inch / 254)};
        // Swapped last, so custom sizes turn as well: landscape Letter is 3300 by 2550.
        if ((devmode.dmFields & DM_ORIENTATION) && devmode.dmOrientation == DMORIENT_LANDSCAPE)
            std::swap(size.cx, size.cy);
        return size;
    }
    // The sheet less the margin on both sides: Letter leaves 2400 by 3150 dots.
    SIZE printable() const {
        SIZE p = physical();
        return SIZE{p.cx - 2 * margin, p.cy - 2 * margin};
    }
};

// Allocated on first use and never freed, so a device context deleted while the process exits
// still finds the mutex and the map.
std::mutex& dcs_mutex() {
    static auto& m = *new std::mutex;
    return m;
}
std::map<HDC, std::shared_ptr<PrinterDc>>& printer_dcs() {
    static auto& dcs = *new std::map<HDC, std::shared_ptr<PrinterDc>>;
    return dcs;
}

// The shared pointer keeps the PrinterDc alive for the caller even if its entry is erased
// meanwhile. The lock covers the map alone and is released on return.
std::shared_ptr<PrinterDc> find_printer_dc(HDC hdc) {
    std::lock_guard lock(dcs_mutex());
    auto it = printer_dcs().find(hdc);
    return it == printer_dcs().end() ? nullptr : it->second;
}

// Copies only the fields that the source flags in dmFields; a null source changes nothing. A copy
// count of zero or less leaves the present one.
void merge_devmode(DEVMODEA& into, const DEVMODEA* from) {
    if (!from) return;
    if (from->dmFields & DM_ORIENTATION) into.dmOrientation = from->dmOrientation;
    if (from->dmFields & DM_PAPERSIZE) into.dmPaperSize = from->dmPaperSize;
    if (from->dmFields & DM_PAPERWIDTH) into.dmPaperWidth = from->dmPaperWidth;
    if (from->dmFields & DM_PAPERLENGTH) into.dmPaperLength = from->dmPaperLength;
    if ((from->dmFields & DM_COPIES) && from->dmCopies > 0) into.dmCopies = from->dmCopies;
    // The mask keeps out flags of fields that are not copied here, so dmFields does not vouch for
    // values never taken over.
    into.dmFields |= from->dmFields &
                     (DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES);
}

// Cairo's write callback for the PDF stream. The closure is a bare PrinterDc pointer, so the
// surface must be finished before that object goes away.
cairo_status_t collect_pdf(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<PrinterDc*>(closure)->pdf_bytes.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Takes the surface away from the device context so that drawing between pages cannot reach it.
// The hdc must be in printer_dcs(), which callers ensure through document_dc.
void detach_surface(HDC hdc) {
    if (auto dc = gdi::find_dc(hdc)) {
        SIZE area = find_printer_dc(hdc)->printable();
        dc->set_target(nullptr, POINT{0, 0}, gdi::Region(0, 0, area.cx, area.cy));
    }
}

void drop_pdf(PrinterDc& pdc) {
    if (!pdc.pdf) return;
    // Finishing writes the rest of the PDF through collect_pdf, so pdf_bytes is complete only
    // after this call.
    cairo_surface_finish(pdc.pdf);
    cairo_surface_destroy(pdc.pdf);
    pdc.pdf = nullptr;
}

// Asks the application's abort procedure whether to go on; a refusal ends the job.
bool keep_going(HDC hdc, PrinterDc& pdc) {
    if (pdc.aborted) return false;
    // No lock is held here, so the abort procedure may itself call functions on this device
    // context.
    if (pdc.abort_proc && !pdc.abort_proc(hdc, 0)) {
        AbortDoc(hdc);
        pdc.aborted = true;
        // Set after AbortDoc, whose own calls could otherwise replace the code the caller is to
        // see.
        SetLastError(ERROR_PRINT_CANCELLED);
        return false;
    }
    return true;
}

// Returns the bytes written or a negative SP_ code. The running total is what tells EndDoc that
// the job is raw.
int write_raw(HDC hdc, PrinterDc& pdc, const void* bytes, DWORD count) {
    if (!pdc.in_document) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return SP_ERROR;
    }
    if (!keep_going(hdc, pdc)) return SP_APPABORT;
    DWORD written = 0;
    if (!WritePrinter(pdc.printer, const_cast<void*>(bytes), count, &written)) return SP_ERROR;
    pdc.raw_bytes += written;
    return int(written);
}

// The pass-through block: a 16-bit little-endian count, then the bytes.
int pass_through(HDC hdc, PrinterDc& pdc, int size, const char* block) {
    if (!block || size < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    auto* b = reinterpret_cast<const unsigned char*>(block);
    int count = b[0] | (b[1] << 8);
    // The size includes the two count bytes: with size 7, a block starting 05 00 just fits, while
    // 06 00 is refused.
    if (count > size - 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    if (count == 0) return 0;
    return write_raw(hdc, pdc, block + 2, DWORD(count));
}

// What QUERYESCSUPPORT answers yes to. Keep it in step with the cases in escape(), or a handled
// escape is reported as missing.
constexpr int supported_escapes[] = {NEWFRAME,        ABORTDOC,          QUERYESCSUPPORT,
                                     SETABORTPROC,    STARTDOC,          ENDDOC,
                                     GETPHYSPAGESIZE, GETPRINTINGOFFSET, SETCOPYCOUNT,
                                     PASSTHROUGH,     EPSPRINTING,       POSTSCRIPT_PASSTHROUGH};

// Document escapes go through the exported functions, so the checks on document and page state are
// made there once. An unlisted code returns 0, a failure a negative value.
int escape(HDC hdc, int code, int in_size, const char* in, int out_size, void* out) {
    auto pdc = find_printer_dc(hdc);
    if (!pdc) {
        // Other devices support no printer escape.
        return gdi::find_dc(hdc) ? 0 : SP_ERROR;
    }
    switch (code) {
    case QUERYESCSUPPORT: {
        if (!in || in_size < 2) return 0;
        int asked = 0;
        // The code may come as an int or as 16 bits: the two bytes 13 00 (hex) read as 19. Copying
        // avoids an unaligned int read.
        if (in_size >= 4)
            std::memcpy(&asked, in, 4);
        else
            asked = int(uint16_t(uint8_t(in[0]) | (uint8_t(in[1]) << 8)));
        for (int e : supported_escapes)
            if (e == asked) return 1;
        return 0;
    }
    case PASSTHROUGH:
    case POSTSCRIPT_PASSTHROUGH:
        return pass_through(hdc, *pdc, in_size, in);
    case SETCOPYCOUNT: {
        int copies = 1;
        if (in && in_size >= int(sizeof(int))) std::memcpy(&copies, in, sizeof copies);
        // A request for 0 becomes 1 and 5000 becomes 999; the caller gets back the count actually
        // kept.
        copies = std::clamp(copies, 1, 999);
        pdc->devmode.dmCopies = short(copies);
        pdc->devmode.dmFields |= DM_COPIES;
        if (out) std::memcpy(out, &copies, sizeof copies);
        return 1;
    }
    case EPSPRINTING:
        return 1;
    case SETABORTPROC:
        // The input pointer is itself the procedure's address, not a pointer to data.
        return SetAbortProc(hdc, reinterpret_cast<ABORTPROC>(const_cast<char*>(in)));
    case STARTDOC: {
        // The name need not be null-terminated, so the scan stops at in_size; a size of zero gives
        // an empty name.
        std::string name =
            in ? std::string(in, strnlen(in, in_size > 0 ? size_t(in_size) : 0)) : std::string();
        DOCINFOA info{sizeof info, name.c_str(), nullptr, nullptr, 0};
        int job = StartDocA(hdc, &info);
        // These escapes have no separate page start, so STARTDOC opens the first page and NEWFRAME
        // the next. Success returns StartPage's 1, not the job number.
        return job > 0 ? StartPage(hdc) : job;
    }
    case NEWFRAME: {
        int r = EndPage(hdc);
        return r > 0 ? StartPage(hdc) : r;
    }
    case ENDDOC:
        return EndDoc(hdc);
    case ABORTDOC:
        return AbortDoc(hdc);
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: {
        if (!out) return SP_ERROR;
        POINT p = code == GETPHYSPAGESIZE ? POINT{pdc->physical().cx, pdc->physical().cy}
                                          : POINT{margin, margin};
        std::memcpy(out, &p, sizeof p);
        return 1;
    }
    default:
        return 0;
    }
}

HDC create_printer_dc(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init,
                      bool information) {
    if (!device || !*device) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    auto pdc = std::make_shared<PrinterDc>();
    if (!OpenPrinterA(const_cast<LPSTR>(device), &pdc->printer, nullptr)) return nullptr;
    pdc->information = information;
    pdc->devmode = default_devmode(device);
    // Applied over the printer's defaults, so a caller's partial DEVMODE still yields a full set
    // of values.
    merge_devmode(pdc->devmode, static_cast<const DEVMODEA*>(init));
    SIZE area = pdc->printable();
    // No surface yet: until StartPage supplies one, the device context has only the size of the
    // printable area.
    HDC hdc = gdi::create_surface_dc(nullptr, POINT{0, 0}, gdi::Region(0, 0, area.cx, area.cy));
    if (!hdc) {
        ClosePrinter(pdc->printer);
        return nullptr;
    }
    std::lock_guard lock(dcs_mutex());
    printer_dcs()[hdc] = std::move(pdc);
    return hdc;
}

// Returns false for an unknown hdc or an index not handled here, leaving answer untouched.
bool printer_device_caps(HDC hdc, int index, int& answer) {
    auto pdc = find_printer_dc(hdc);
    if (!pdc) return false;
    SIZE physical = pdc->physical();
    SIZE area = pdc->printable();
    switch (index) {
    case TECHNOLOGY:
        answer = DT_RASPRINTER;
        return true;
    case HORZRES:
        answer = int(area.cx);
        return true;
    case VERTRES:
        answer = int(area.cy);
        return true;
    case HORZSIZE:
        // Dots to whole millimetres, rounded down: 2400 * 254 / 3000 gives 203.
        answer = int(area.cx * 254 / (dots_per_inch * 10));
        return true;
    case VERTSIZE:
        answer = int(area.cy * 254 / (dots_per_inch * 10));
        return true;
    case LOGPIXELSX:
    case LOGPIXELSY:
        answer = dots_per_inch;
        return true;
    case PHYSICALWIDTH:
        answer = int(physical.cx);
        return true;
    case PHYSICALHEIGHT:
        answer = int(physical.cy);
        return true;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
        answer = margin;
        return true;
    case SCALINGFACTORX:
    case SCALINGFACTORY:
        answer = 0;
        return true;
    case RASTERCAPS:
        answer = RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_STRETCHDIB | RC_GDI20_OUTPUT;
        return true;
    case ASPECTX:
    case ASPECTY:
        answer = dots_per_inch;
        return true;
    case ASPECTXY:
        // The diagonal of 300 by 300, about 424.26. It is a literal, so a change of dots_per_inch
        // must be carried over by hand.
        answer = 424;
        return true;
    case DESKTOPHORZRES:
        answer = int(area.cx);
        return true;
    case DESKTOPVERTRES:
        answer = int(area.cy);
        return true;
    default:
        return false; // colour depth and the like: as the screen answers
    }
}

void printer_dc_deleting(HDC hdc) {
    auto pdc = find_printer_dc(hdc);
    if (!pdc) return;
    // Must run before the lock below: AbortDoc looks up the hdc under the same mutex, which is not
    // recursive, and needs the printer still open.
    if (pdc->in_document) AbortDoc(hdc);
    ClosePrinter(pdc->printer);
    std::lock_guard lock(dcs_mutex());
    printer_dcs().erase(hdc);
}

// A compile-time constant, so it is ready when the constructor function below hands out its
// address, and it lasts as long as the library.
constexpr gdi::PrinterDcHooks hooks{create_printer_dc, printer_device_caps, printer_dc_deleting};

// The GDI learns of printers when this library is loaded.
[[gnu::constructor]] void install_printer_hooks() {
    gdi::set_printer_dc_hooks(&hooks);
}

std::shared_ptr<PrinterDc> document_dc(HDC hdc) {
    auto pdc = find_printer_dc(hdc);
    if (!pdc) SetLastError(ERROR_INVALID_HANDLE);
    return pdc;
}

} // namespace
} // namespace kvt::print

using namespace kvt::print;

extern "C" {

KVT_API int WINAPI StartDocA(HDC hdc, const DOCINFOA* lpdi) {
    auto pdc = document_dc(hdc);
    if (!pdc) return SP_ERROR;
    if (pdc->information || pdc->in_document) {
        SetLastError(pdc->information ? ERROR_INVALID_HANDLE : ERROR_INVALID_PRINTER_STATE);
        return SP_ERROR;
    }
    DOC_INFO_1A info{};
    // These strings own the text info points to and must outlive the StartDocPrinterA call.
    std::string name = lpdi && lpdi->lpszDocName ? lpdi->lpszDocName : "";
    std::string output = lpdi && lpdi->lpszOutput ? lpdi->lpszOutput : "";
    info.pDocName = name.data();
    info.pOutputFile = output.empty() ? nullptr : output.data();
    info.pDatatype = const_cast<LPSTR>("RAW");
    DWORD job = StartDocPrinterA(pdc->printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (!job) return SP_ERROR;
    // State changes only once the spooler has given a job number; a failed start leaves no
    // document open.
    pdc->in_document = true;
    pdc->aborted = false;
    pdc->raw_bytes = 0;
    pdc->pages = 0;
    pdc->pdf_bytes.clear();
    return int(job);
}

KVT_API int WINAPI StartPage(HDC hdc) {
    auto pdc = document_dc(hdc);
    if (!pdc) return SP_ERROR;
    if (!pdc->in_document) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return SP_ERROR;
    }
    // A page already open is kept, and no second page is started.
    if (pdc->page_open) return 1;
    if (!StartPagePrinter(pdc->printer)) return SP_ERROR;
    SIZE physical = pdc->physical();
    // PDF sizes are in points, 72 to the inch: Letter's 2550 by 3300 dots become 612 by 792.
    double width_pt = physical.cx * 72.0 / dots_per_inch;
    double height_pt = physical.cy * 72.0 / dots_per_inch;
    // One surface serves the whole document. Later pages only set the size again, which is how a
    // ResetDCA between pages takes effect.
    if (!pdc->pdf) {
        pdc->pdf = cairo_pdf_surface_create_for_stream(collect_pdf, pdc.get(), width_pt, height_pt);
        // Drawing happens in printer dots; the page is laid out in points.
        cairo_surface_set_device_scale(pdc->pdf, 72.0 / dots_per_inch, 72.0 / dots_per_inch);
    } else {
        cairo_pdf_surface_set_size(pdc->pdf, width_pt, height_pt);
    }
    if (cairo_surface_status(pdc->pdf) != CAIRO_STATUS_SUCCESS) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return SP_OUTOFMEMORY;
    }
    if (auto dc = kvt::gdi::find_dc(hdc)) {
        SIZE area = pdc->printable();
        // The region is offset by the margin on the full sheet: for Letter it runs from 75,75 to
        // 2475,3225.
        dc->set_target(pdc->pdf, POINT{margin, margin},
                       kvt::gdi::Region(margin, margin, margin + area.cx, margin + area.cy));
    }
    pdc->page_open = true;
    return 1;
}

KVT_API int WINAPI EndPage(HDC hdc) {
    auto pdc = document_dc(hdc);
    if (!pdc) return SP_ERROR;
    if (!pdc->in_document || !pdc->page_open) {
        SetLastError(pdc->in_document ? ERROR_INVALID_PARAMETER : ERROR_SPL_NO_STARTDOC);
        return SP_ERROR;
    }
    detach_surface(hdc);
    cairo_surface_show_page(pdc->pdf);
    pdc->page_open = false;
    ++pdc->pages;
    // A page the spooler cannot end costs the whole document, not just that page.
    if (!EndPagePrinter(pdc->printer)) {
        AbortDoc(hdc);
        return SP_ERROR;
    }
    // The abort procedure is asked once per finished page; after a refusal the document is already
    // gone.
    if (!keep_going(hdc, *pdc)) return SP_APPABORT;
    return 1;
}

KVT_API int WINAPI EndDoc(HDC hdc) {
    auto pdc = document_dc(hdc);
    if (!pdc) return SP_ERROR;
    if (!pdc->in_document) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return SP_ERROR;
    }
    // A document may be ended with its last page still open; that page is closed and counted here.
    if (pdc->page_open) {
        detach_surface(hdc);
        cairo_surface_show_page(pdc->pdf);
        pdc->page_open = false;
        ++pdc->pages;
        EndPagePrinter(pdc->printer);
    }
    // Must come before pdf_bytes is examined, since finishing the surface delivers the end of the
    // PDF.
    drop_pdf(*pdc);
    // Pass-through bytes are the printer's own language: the drawn pages then carry nothing.
    if (pdc->raw_bytes == 0 && pdc->pages > 0 && !pdc->pdf_bytes.empty()) {
        mark_job_drawn(pdc->printer);
        constexpr size_t chunk = 64 * 1024;
        // The abort procedure is asked before each chunk: 150000 bytes go out as 65536, 65536 and
        // 18928.
        for (size_t at = 0; at < pdc->pdf_bytes.size(); at += chunk) {
            // Return at once: the refusal ran AbortDoc, which emptied pdf_bytes and closed the
            // document.
            if (!keep_going(hdc, *pdc)) return SP_APPABORT;
            DWORD n = DWORD(std::min(chunk, pdc->pdf_bytes.size() - at));
            DWORD written = 0;
            if (!WritePrinter(pdc->printer, pdc->pdf_bytes.data() + at, n, &written)) {
                AbortDoc(hdc);
                return SP_ERROR;
            }
        }
    }
    pdc->pdf_bytes.clear();
    // Cleared before EndDocPrinter, so the device context can start a new document even if that
    // call fails.
    pdc->in_document = false;
    return EndDocPrinter(pdc->printer) ? 1 : SP_ERROR;
}

// Gives up the document from any point in it, with or without an open page. A second call fails,
// as in_document is then false.
KVT_API int WINAPI AbortDoc(HDC hdc) {
    auto pdc = document_dc(hdc);
    if (!pdc) return SP_ERROR;
    if (!pdc->in_document) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return SP_ERROR;
    }
    if (pdc->page_open) detach_surface(hdc);
    // Dropped before the bytes are cleared, because finishing the surface appends to them once
    // more.
    drop_pdf(*pdc);
    pdc->pdf_bytes.clear();
    pdc->page_open = false;
    pdc->in_document = false;
    AbortPrinter(pdc->printer);
    return 1;
}

KVT_API int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc) {
    auto pdc = document_dc(hdc);
    if (!pdc) return SP_ERROR;
    pdc->abort_proc = proc;
    return 1;
}

KVT_API int WINAPI Escape(HDC hdc, int nEscape, int cbInput, LPCSTR lpvInData, LPVOID lpvOutData) {
    return escape(hdc, nEscape, cbInput, lpvInData, 0, lpvOutData);
}

KVT_API int WINAPI ExtEscape(HDC hdc, int nEscape, int cbInput, LPCSTR lpszInData, int cbOutput,
                             LPSTR lpszOutData) {
    return escape(hdc, nEscape, cbInput, lpszInData, cbOutput, lpszOutData);
}

KVT_API HDC WINAPI ResetDCA(HDC hdc, const DEVMODEA* lpdm) {
    auto pdc = document_dc(hdc);
    if (!pdc) return nullptr;
    // The page size changes between pages, never under a page being drawn.
    if (pdc->page_open) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Allowed inside a document between pages. A null lpdm keeps the settings, and the same hdc is
    // returned.
    merge_devmode(pdc->devmode, lpdm);
    if (auto dc = kvt::gdi::find_dc(hdc)) {
        SIZE area = pdc->printable();
        dc->set_target(nullptr, POINT{0, 0}, kvt::gdi::Region(0, 0, area.cx, area.cy));
    }
    return hdc;
}

} // extern "C"
