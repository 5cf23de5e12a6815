#pragma once

#include <memory>
#include <optional>

namespace ciarlino {

// GNOME's "show banners" switch (org.gnome.desktop.notifications show-banners),
// read from the user's settings store on this machine: a local read, no bus call.
class BannerGnome final {
public:
    BannerGnome();
    ~BannerGnome();
    BannerGnome(const BannerGnome&) = delete;
    BannerGnome& operator=(const BannerGnome&) = delete;

    // The switch now; empty when the desktop has no such setting.
    std::optional<bool> mostrati();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace ciarlino
