/*
 * Plays the desktop from plain fields, with no bus or display server asked about them. Answers
 * that would travel over the bus go through poi and arrive from the event loop, while a change of
 * compositor or a new tray is told inside the call that makes it. The compositor's state and the
 * list of shown pixels are held by shared pointers, because the watchers and pixel objects handed
 * out keep using them after this object is gone.
 */
#include "app/servizi_desktop_in_memoria.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace ciarlino {

// The list holds the addresses of the watchers' own callbacks, so alCambio can replace a function
// without registering again. An address is good only while its watcher lives and stays in place,
// hence the ban on copying and moving watchers.
struct ServiziDesktopInMemoria::StatoCompositore {
    bool attivo = true;
    std::vector<std::function<void(bool)>*> osservatori;
};

namespace {

class CompositoreInMemoria final : public OsservatoreCompositore {
public:
    explicit CompositoreInMemoria(std::shared_ptr<ServiziDesktopInMemoria::StatoCompositore> stato)
        : stato_(std::move(stato)) {
        stato_->osservatori.push_back(&cambiato_);
    }
    ~CompositoreInMemoria() override {
        auto& o = stato_->osservatori;
        o.erase(std::remove(o.begin(), o.end(), &cambiato_), o.end());
    }
    Q_DISABLE_COPY_MOVE(CompositoreInMemoria)

    bool attivo() const override { return stato_->attivo; }
    void alCambio(std::function<void(bool)> cambiato) override { cambiato_ = std::move(cambiato); }

private:
    std::shared_ptr<ServiziDesktopInMemoria::StatoCompositore> stato_;
    std::function<void(bool)> cambiato_;
};

}  // namespace

ServiziDesktopInMemoria::ServiziDesktopInMemoria()
    : contesto_(std::make_unique<QObject>()), compositore_(std::make_shared<StatoCompositore>()) {}

ServiziDesktopInMemoria::~ServiziDesktopInMemoria() = default;

void ServiziDesktopInMemoria::poi(std::function<void()> azione) {
    // The timer is tied to `contesto_`: once that is destroyed, actions still waiting are dropped.
    QTimer::singleShot(0, contesto_.get(), std::move(azione));
}

void ServiziDesktopInMemoria::chiediOspiteSni(std::function<void(bool)> risposta) {
    // The field is copied when the question is asked; setting ospiteSni afterwards does not change
    // an answer already on its way.
    poi([risposta = std::move(risposta), presente = ospiteSni] { risposta(presente); });
}

void ServiziDesktopInMemoria::alNuovoVassoio(std::function<void()> arrivato) {
    arrivato_ = std::move(arrivato);
}

void ServiziDesktopInMemoria::annunciaVassoio() {
    if (arrivato_) arrivato_();
}

QScreen* ServiziDesktopInMemoria::schermoAttivo() {
    return schermo ? schermo : QGuiApplication::primaryScreen();
}

QRect ServiziDesktopInMemoria::areaDisponibile(QScreen* s) {
    // `s` is used only when no area has been set, and must not be null then.
    return area.isEmpty() ? s->availableGeometry() : area;
}

std::unique_ptr<OsservatoreCompositore> ServiziDesktopInMemoria::osservaCompositore() {
    return std::make_unique<CompositoreInMemoria>(compositore_);
}

namespace {

class PixelInMemoria final : public PixelFinestra {
public:
    PixelInMemoria(std::shared_ptr<std::vector<ServiziDesktopInMemoria::PixelMostrati>> mostrati,
                   bool presi)
        : mostrati_(std::move(mostrati)), presi_(presi) {}
    bool mostra(const QImage& immagine, QPoint dove) override {
        if (!presi_) return false;
        mostrati_->push_back({immagine, dove});
        return true;
    }
    void svuota(const QRect& dove) override {
        // As a transparent image.
        QImage vuota(dove.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels until it is filled. Clearing 30x40 pixels at (10, 20)
        // is recorded as a transparent 30x40 image shown at (10, 20).
        vuota.fill(Qt::transparent);
        mostrati_->push_back({vuota, dove.topLeft()});
    }

private:
    std::shared_ptr<std::vector<ServiziDesktopInMemoria::PixelMostrati>> mostrati_;
    bool presi_;
};

}  // namespace

std::unique_ptr<PixelFinestra> ServiziDesktopInMemoria::pixelDiretti(quintptr) {
    if (!pixelDirettiOfferti) return nullptr;
    // pixelDirettiPresi is copied here, so a later change reaches only the pixel objects made
    // after it.
    return std::make_unique<PixelInMemoria>(mostrati_, pixelDirettiPresi);
}

void ServiziDesktopInMemoria::impostaCompositore(bool attivo) {
    if (attivo == compositore_->attivo) return;
    // Set before anyone is told, so that a callback asking attivo() already gets the new value.
    compositore_->attivo = attivo;
    // A watcher told may destroy others (or itself): each is told only while it lives.
    const auto& vivi = compositore_->osservatori;
    // The round runs over a copy, since a callback that destroys or makes a watcher changes the
    // real list. If the first callback destroys the second watcher, its address is still in the
    // copy but no longer in `vivi`, and it is skipped without being dereferenced.
    const auto osservatori = vivi;
    for (auto* cambiato : osservatori) {
        const bool vivo = std::find(vivi.begin(), vivi.end(), cambiato) != vivi.end();
        if (vivo && *cambiato) (*cambiato)(attivo);
    }
}

bool ServiziDesktopInMemoria::compositore() const { return compositore_->attivo; }

void ServiziDesktopInMemoria::chiediServerNotifiche(
    std::function<void(std::optional<QString>)> risposta) {
    poi([risposta = std::move(risposta), errore = erroreServer] { risposta(errore); });
}

void ServiziDesktopInMemoria::inviaNotifica(const QString& titolo, const QString& corpo,
                                            std::function<void(std::optional<QString>)> risposta) {
    // Recorded at once, before the answer and whatever it will be, so attempts that end with
    // erroreInvio are in the list too.
    inviate_.push_back({titolo, corpo});
    poi([risposta = std::move(risposta), errore = erroreInvio] { risposta(errore); });
}

}  // namespace ciarlino
