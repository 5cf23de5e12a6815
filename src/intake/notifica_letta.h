#pragma once

#include <QString>
#include <optional>

namespace ciarlino {

// One notification as read from its banner.
struct NotificaLetta {
    QString titolo;              // the bubble's title
    QString testo;               // the body, shown and read aloud
    std::optional<QString> app;  // the estimated sending app; absent when unknown

    friend bool operator==(const NotificaLetta&, const NotificaLetta&) = default;
};

}  // namespace ciarlino
