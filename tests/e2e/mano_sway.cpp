// The user's hand on a wlroots compositor (sway) for the end-to-end tests: one
// virtual pointer and one virtual keyboard on the compositor's seat, kept for the
// whole run (so the seat has a pointer and a keyboard, as a user's has), driven by
// lines on stdin; after each line it answers "fatto" (or "errore ...") once the
// compositor has handled it:
//   punta X Y     the pointer to (X, Y) of the output layout
//   clic [destro] the left (or right) button pressed and released where the pointer is
//   tasto C       the key that writes the lowercase letter or digit C, pressed and released
// Usage: mano_sway LARGHEZZA ALTEZZA   (the size of the output layout)
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "puntatore-virtuale-client.h"
#include "tastiera-virtuale-client.h"

namespace {

struct Stato {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* puntatori = nullptr;
    zwp_virtual_keyboard_manager_v1* tastiere = nullptr;
};

void globale(void* dati, wl_registry* registro, uint32_t nome, const char* interfaccia,
             uint32_t) {
    auto* s = static_cast<Stato*>(dati);
    if (std::strcmp(interfaccia, wl_seat_interface.name) == 0 && !s->seat) {
        s->seat = static_cast<wl_seat*>(wl_registry_bind(registro, nome, &wl_seat_interface, 1));
    } else if (std::strcmp(interfaccia, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        s->puntatori = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registro, nome, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interfaccia, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        s->tastiere = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registro, nome, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}
void globaleTolto(void*, wl_registry*, uint32_t) {}
const wl_registry_listener ascoltaRegistro = {globale, globaleTolto};

uint32_t adesso() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The evdev code of the key that writes `c` in the keymap without modifiers; 0 if none.
uint32_t tastoPer(xkb_keymap* mappa, char c) {
    const xkb_keysym_t voluto = xkb_utf32_to_keysym(static_cast<unsigned char>(c));
    for (xkb_keycode_t k = xkb_keymap_min_keycode(mappa); k <= xkb_keymap_max_keycode(mappa); ++k) {
        const xkb_keysym_t* simboli = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(mappa, k, 0, 0, &simboli);
        for (int i = 0; i < n; ++i)
            if (simboli[i] == voluto) return k - 8;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: mano_sway LARGHEZZA ALTEZZA\n");
        return 2;
    }
    const uint32_t larghezza = std::strtoul(argv[1], nullptr, 10);
    const uint32_t altezza = std::strtoul(argv[2], nullptr, 10);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "mano_sway: nessun display Wayland\n");
        return 1;
    }
    Stato s;
    wl_registry* registro = wl_display_get_registry(display);
    wl_registry_add_listener(registro, &ascoltaRegistro, &s);
    wl_display_roundtrip(display);
    if (!s.seat || !s.puntatori || !s.tastiere) {
        std::fprintf(stderr, "mano_sway: il compositore non offre puntatore e tastiera virtuali\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* puntatore =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(s.puntatori, s.seat);
    zwp_virtual_keyboard_v1* tastiera =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(s.tastiere, s.seat);

    // A US keymap, handed to the compositor through a sealed memory file.
    xkb_context* contesto = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names nomi{nullptr, nullptr, "us", nullptr, nullptr};
    xkb_keymap* mappa = xkb_keymap_new_from_names(contesto, &nomi, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!mappa) {
        std::fprintf(stderr, "mano_sway: nessuna mappa della tastiera\n");
        return 1;
    }
    char* testoMappa = xkb_keymap_get_as_string(mappa, XKB_KEYMAP_FORMAT_TEXT_V1);
    const size_t lunghezza = std::strlen(testoMappa) + 1;
    const int fd = memfd_create("mappa-tastiera", MFD_CLOEXEC);
    if (fd < 0 || write(fd, testoMappa, lunghezza) != static_cast<ssize_t>(lunghezza)) {
        std::fprintf(stderr, "mano_sway: la mappa non si scrive\n");
        return 1;
    }
    zwp_virtual_keyboard_v1_keymap(tastiera, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, lunghezza);
    std::free(testoMappa);
    wl_display_roundtrip(display);
    close(fd);
    std::printf("pronta\n");
    std::fflush(stdout);

    std::string riga;
    while (std::getline(std::cin, riga)) {
        std::istringstream parole(riga);
        std::string comando;
        parole >> comando;
        std::string esito = "fatto";
        if (comando == "punta") {
            uint32_t x = 0, y = 0;
            parole >> x >> y;
            zwlr_virtual_pointer_v1_motion_absolute(puntatore, adesso(), x, y, larghezza, altezza);
            zwlr_virtual_pointer_v1_frame(puntatore);
        } else if (comando == "clic") {
            std::string quale;
            parole >> quale;
            const uint32_t pulsante = quale == "destro" ? BTN_RIGHT : BTN_LEFT;
            zwlr_virtual_pointer_v1_button(puntatore, adesso(), pulsante,
                                           WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(puntatore);
            wl_display_roundtrip(display);
            zwlr_virtual_pointer_v1_button(puntatore, adesso(), pulsante,
                                           WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(puntatore);
        } else if (comando == "tasto") {
            std::string c;
            parole >> c;
            const uint32_t codice = c.size() == 1 ? tastoPer(mappa, c[0]) : 0;
            if (codice == 0) {
                esito = "errore nessun tasto per " + c;
            } else {
                zwp_virtual_keyboard_v1_key(tastiera, adesso(), codice,
                                            WL_KEYBOARD_KEY_STATE_PRESSED);
                wl_display_roundtrip(display);
                zwp_virtual_keyboard_v1_key(tastiera, adesso(), codice,
                                            WL_KEYBOARD_KEY_STATE_RELEASED);
            }
        } else {
            esito = "errore comando sconosciuto";
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "mano_sway: il compositore se ne è andato\n");
            return 1;
        }
        std::printf("%s\n", esito.c_str());
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(puntatore);
    zwp_virtual_keyboard_v1_destroy(tastiera);
    wl_display_roundtrip(display);
    xkb_keymap_unref(mappa);
    xkb_context_unref(contesto);
    wl_display_disconnect(display);
    return 0;
}
