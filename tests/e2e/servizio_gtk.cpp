// Stands in for GNOME Shell's org.gtk.Notifications service, which this machine
// does not have: owns the name, accepts AddNotification and RemoveNotification,
// and prints one line per call ("AddNotification <app> <id>") on stdout, so a
// test can see what was asked of the desktop. Exits when its bus goes away.
// With --fermati-dopo-aggiunta it stops itself (SIGSTOP) right after answering
// each AddNotification, as a daemon that hangs: a test sends SIGCONT.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

bool fermatiDopoAggiunta = false;

int aggiungi(sd_bus_message* m, void*, sd_bus_error*) {
    const char* app = nullptr;
    const char* id = nullptr;
    if (sd_bus_message_read(m, "ss", &app, &id) < 0) return -EINVAL;
    std::printf("AddNotification %s %s\n", app, id);
    std::fflush(stdout);
    const int r = sd_bus_reply_method_return(m, "");
    if (fermatiDopoAggiunta) {
        sd_bus_flush(sd_bus_message_get_bus(m));
        std::raise(SIGSTOP);
    }
    return r;
}

int rimuovi(sd_bus_message* m, void*, sd_bus_error*) {
    const char* app = nullptr;
    const char* id = nullptr;
    if (sd_bus_message_read(m, "ss", &app, &id) < 0) return -EINVAL;
    std::printf("RemoveNotification %s %s\n", app, id);
    std::fflush(stdout);
    return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable tabella[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("AddNotification", "ssa{sv}", "", aggiungi, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RemoveNotification", "ss", "", rimuovi, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
    fermatiDopoAggiunta = argc > 1 && std::strcmp(argv[1], "--fermati-dopo-aggiunta") == 0;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return 1;
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/gtk/Notifications", "org.gtk.Notifications",
                                 tabella, nullptr) < 0)
        return 1;
    if (sd_bus_request_name(bus, "org.gtk.Notifications", 0) < 0) return 1;
    std::printf("pronto\n");
    std::fflush(stdout);
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        if (r > 0) continue;
        if (sd_bus_wait(bus, UINT64_MAX) < 0) break;
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
