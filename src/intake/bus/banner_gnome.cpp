// GLib's headers first and alone: Qt's keyword macros would clash with them.
#include "intake/bus/banner_gnome.h"

#include <gio/gio.h>

namespace ciarlino {

struct BannerGnome::Impl {
    GSettings* impostazioni = nullptr;
    bool cercato = false;
    ~Impl() {
        if (impostazioni) g_object_unref(impostazioni);
    }
};

BannerGnome::BannerGnome() : d_(std::make_unique<Impl>()) {}

BannerGnome::~BannerGnome() = default;

std::optional<bool> BannerGnome::mostrati() {
    if (!d_->cercato) {
        d_->cercato = true;
        // Looked up first: GSettings aborts the process on a schema or key it does not know.
        GSettingsSchemaSource* fonte = g_settings_schema_source_get_default();
        GSettingsSchema* schema =
            fonte ? g_settings_schema_source_lookup(fonte, "org.gnome.desktop.notifications", TRUE)
                  : nullptr;
        if (schema) {
            if (g_settings_schema_has_key(schema, "show-banners"))
                d_->impostazioni = g_settings_new_full(schema, nullptr, nullptr);
            g_settings_schema_unref(schema);
        }
    }
    if (!d_->impostazioni) return std::nullopt;
    return g_settings_get_boolean(d_->impostazioni, "show-banners") != FALSE;
}

}  // namespace ciarlino
