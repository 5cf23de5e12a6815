// Prints the wall-clock time (nanoseconds since the Unix epoch) of every map of a top-level
// window whose class names ciarlino, one line each, as the X server reports it. With
// --primo-pixel, also the time the window first shows a pixel that is not clear in the strip
// along its right edge, where the figure walks in: "MAPPA PRIMO" (PRIMO 0 after 5 s without).
//   attesa_mappa [--primo-pixel]   (DISPLAY names the X server; runs until killed)
// With a class, every map and unmap of a top-level window whose class holds that text, as
// "mappa NS WINDOW" and "smappa NS WINDOW" (a notification daemon's banners):
//   attesa_mappa --classe dunst

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

namespace {

bool haClasse(xcb_connection_t* c, xcb_window_t w, const char* nome) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    if (!r) return false;
    const int n = xcb_get_property_value_length(r);
    const std::string classe(static_cast<const char*>(xcb_get_property_value(r)),
                             static_cast<std::size_t>(n > 0 ? n : 0));
    std::free(r);
    return classe.find(nome) != std::string::npos;
}

long long adessoNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Waits for the first pixel with any colour or opacity in the 48 rightmost columns of the
// window's top 160 rows (its contents as drawn, read back from the X server).
long long primoPixel(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g) return 0;
    const int larghezza = std::min<int>(48, g->width), altezza = std::min<int>(160, g->height);
    const int x = g->width - larghezza;
    std::free(g);
    const long long limite = adessoNs() + 5000000000LL;
    while (adessoNs() < limite) {
        xcb_get_image_reply_t* im = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, std::int16_t(x), 0,
                          std::uint16_t(larghezza), std::uint16_t(altezza), ~0u),
            nullptr);
        if (im) {
            const uint8_t* d = xcb_get_image_data(im);
            const int n = xcb_get_image_data_length(im);
            bool visto = false;
            for (int i = 0; i < n && !visto; ++i) visto = d[i] != 0;
            std::free(im);
            if (visto) return adessoNs();
        }
        timespec pausa{0, 2000000};
        nanosleep(&pausa, nullptr);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* classe = "ciarlino";
    const bool tutte = argc == 3 && std::strcmp(argv[1], "--classe") == 0;
    if (tutte) classe = argv[2];
    const bool primo = argc > 1 && std::strcmp(argv[1], "--primo-pixel") == 0;
    int schermo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &schermo);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "attesa_mappa: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < schermo && it.rem; ++i) xcb_screen_next(&it);
    const uint32_t maschera = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, it.data->root, XCB_CW_EVENT_MASK, &maschera);
    xcb_flush(c);
    std::printf("pronto\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const int tipo = e->response_type & 0x7f;
        if (tipo == XCB_MAP_NOTIFY) {
            const long long t = adessoNs();
            const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (haClasse(c, m->window, classe)) {
                if (tutte)
                    std::printf("mappa %lld %u\n", t, m->window);
                else if (primo)
                    std::printf("%lld %lld\n", t, primoPixel(c, m->window));
                else
                    std::printf("%lld\n", t);
                std::fflush(stdout);
            }
        } else if (tipo == XCB_UNMAP_NOTIFY && tutte) {
            const long long t = adessoNs();
            const auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(e);
            if (haClasse(c, u->window, classe)) {
                std::printf("smappa %lld %u\n", t, u->window);
                std::fflush(stdout);
            }
        }
        std::free(e);
    }
    return 0;
}
