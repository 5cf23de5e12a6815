// Sends notifications to org.freedesktop.Notifications at a steady rate over one bus
// connection, as a flood of programs would: every call is sent at its own moment and its
// answer is read when it comes, so a slow daemon never slows the rate down. Every tenth
// holds a hostile text (9,999 line feeds, control characters, stacked combining marks,
// markup, an app name with a forged log line). Prints how many were sent and answered.
//   inonda NOTIFICHE AL_SECONDO

#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long long adessoNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

int risposte = 0;
int errori = 0;

int allaRisposta(sd_bus_message* m, void*, sd_bus_error*) {
    if (sd_bus_message_is_method_error(m, nullptr))
        ++errori;
    else
        ++risposte;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int totale = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int alSecondo = argc > 2 ? std::atoi(argv[2]) : 50;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "inonda: no session bus\n");
        return 1;
    }
    std::string righe(9999, '\n');
    righe += "fine";
    std::string segni = "a";
    for (int i = 0; i < 150; ++i) segni += "\u0301\u0316";
    const std::string controlli = "a\001b\033[31mc\vd\fe\x7f";
    const std::string appFalsa = "App\n12:00:00.000 Ciarlino avviata, accessibilita=false";
    const std::string markup = "<b>grassetto</b> &amp; <a href='x'>link</a>";

    const long long inizio = adessoNs();
    const long long passo = 1000000000LL / alSecondo;
    for (int i = 1; i <= totale; ++i) {
        // Reads whatever has come in until this call's moment.
        const long long obiettivo = inizio + i * passo;
        for (;;) {
            while (sd_bus_process(bus, nullptr) > 0) {
            }
            const long long ora = adessoNs();
            if (ora >= obiettivo) break;
            sd_bus_wait(bus, static_cast<uint64_t>((obiettivo - ora) / 1000));
        }
        std::string app = "Soak", titolo = "Notifica " + std::to_string(i),
                    corpo = "Testo della notifica numero " + std::to_string(i);
        switch (i % 50) {
            case 7:
                corpo = righe;
                break;
            case 17:
                corpo = controlli;
                break;
            case 27:
                corpo = segni;
                break;
            case 37:
                app = appFalsa;
                break;
            case 47:
                corpo = markup;
                break;
            default:
                break;
        }
        sd_bus_message* m = nullptr;
        if (sd_bus_message_new_method_call(bus, &m, "org.freedesktop.Notifications",
                                           "/org/freedesktop/Notifications",
                                           "org.freedesktop.Notifications", "Notify") < 0)
            return 1;
        sd_bus_message_append(m, "susss", app.c_str(), 0u, "", titolo.c_str(), corpo.c_str());
        sd_bus_message_append(m, "as", 0);
        sd_bus_message_append(m, "a{sv}", 0);
        sd_bus_message_append(m, "i", -1);
        sd_bus_call_async(bus, nullptr, m, allaRisposta, nullptr, 30 * 1000000ULL);
        sd_bus_message_unref(m);
    }
    const long long fineInvio = adessoNs();
    // The answers still on their way, for at most 30 s.
    while (risposte + errori < totale && adessoNs() - fineInvio < 30000000000LL) {
        if (sd_bus_process(bus, nullptr) == 0) sd_bus_wait(bus, 100000);
    }
    std::printf("inonda: %d inviate in %lld ms, %d risposte, %d errori\n", totale,
                (fineInvio - inizio) / 1000000, risposte, errori);
    sd_bus_flush_close_unref(bus);
    return 0;
}
