/*
 * Resolves the name to an atom, then asks the X server for that atom's owner; exit status 2 means
 * the question could not be asked.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>
/* Prints the window owning the selection named argv[1]; exit status 0 only when owned. */
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) return 2;
    xcb_intern_atom_reply_t* a =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(argv[1]), argv[1]), NULL);
    if (!a) return 2;
    xcb_get_selection_owner_reply_t* o =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a->atom), NULL);
    /* A failed owner request counts as unowned: it prints 0x0 and exits 1. */
    unsigned owner = o ? o->owner : 0;
    printf("0x%x\n", owner);
    free(o);
    free(a);
    xcb_disconnect(c);
    return owner ? 0 : 1;
}
