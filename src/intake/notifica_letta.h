#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace ciarlino {

// The icon a notification came with, as its sender gave it; nothing of it is decoded
// or opened here. Every field comes from outside and is checked by whoever draws it.
struct IconaNotifica {
    // The largest pixel data kept, in bytes (512 × 512 with alpha); larger is dropped.
    static constexpr qsizetype byteMassimi = 512 * 512 * 4;

    // The "image-data" hint (iiibiiay): raw pixels, empty when there are none.
    int larghezza = 0;
    int altezza = 0;
    int byteRiga = 0;
    bool alfa = false;
    int bitPerCampione = 0;
    int canali = 0;
    QByteArray pixel;
    // The "image-path" hint and the app_icon argument: a file (absolute path or file://
    // URI) or an icon theme's name; empty when absent.
    QString immagine;
    QString iconaApp;
    // The "desktop-entry" hint: the entry whose icon is the last resort.
    QString voceDesktop;

    bool vuota() const {
        return pixel.isEmpty() && immagine.isEmpty() && iconaApp.isEmpty() && voceDesktop.isEmpty();
    }
};

// One notification as read from its banner.
struct NotificaLetta {
    QString titolo;              // the bubble's title
    QString testo;               // the body, shown and read aloud
    std::optional<QString> app;  // the estimated sending app; absent when unknown
    // The notification's own icon, when the source knows one (shared: never changed).
    std::shared_ptr<const IconaNotifica> icona;

    friend bool operator==(const NotificaLetta&, const NotificaLetta&) = default;
};

}  // namespace ciarlino
