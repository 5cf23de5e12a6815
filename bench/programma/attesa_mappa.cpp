// Prints the wall-clock time (nanoseconds since the Unix epoch) of every map of a top-level
// window whose class names ciarlino, one line each, as the X server reports it.
//   attesa_mappa        (DISPLAY names the X server; runs until killed)
// With a class, every map and unmap of a top-level window whose class holds that text, as
// "mappa NS WINDOW" and "smappa NS WINDOW" (a notification daemon's banners):
//   attesa_mappa --classe dunst

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    const char* classe = "ciarlino";
    const bool tutte = argc == 3 && std::strcmp(argv[1], "--classe") == 0;
    if (tutte) classe = argv[2];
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
