// GNOME's show-banners switch, read through GSettings on an in-memory backend.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "intake/bus/banner_gnome.h"

namespace ciarlino {
namespace {

// g_settings_new ends the whole program when the schema is not installed, so the test looks it up
// first and skips.
bool schemaPresente() {
    GSettingsSchemaSource* fonte = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        fonte ? g_settings_schema_source_lookup(fonte, "org.gnome.desktop.notifications", TRUE)
              : nullptr;
    if (schema) g_settings_schema_unref(schema);
    return schema != nullptr;
}

TEST(BannerGnome, interruttore_lettoOgniVolta) {
    // Set before the first GSettings object, because GLib chooses its default backend once; the
    // writes below then stay in memory.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    if (!schemaPresente()) GTEST_SKIP() << "manca lo schema org.gnome.desktop.notifications";
    BannerGnome banner;
    EXPECT_EQ(banner.mostrati(), true);
    GSettings* s = g_settings_new("org.gnome.desktop.notifications");
    // Written through a second object: the same BannerGnome must see each change, without keeping
    // its first reading.
    g_settings_set_boolean(s, "show-banners", FALSE);
    EXPECT_EQ(banner.mostrati(), false);
    g_settings_set_boolean(s, "show-banners", TRUE);
    EXPECT_EQ(banner.mostrati(), true);
    g_object_unref(s);
}

}  // namespace
}  // namespace ciarlino
