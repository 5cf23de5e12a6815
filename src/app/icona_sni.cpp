/*
 * Publishes a QMenu and a tray icon on D-Bus so that a tray host can draw and drive them. The item
 * object builds the menu exporter first, then registers both on the connection and announces its
 * name to the watcher. Host calls are answered from the live actions, looked up by id; changes
 * travel the other way, from the menu's action events through a zero-length timer to a comparison
 * with what was last sent. That remembered state is shared by the full layout walk and the sending
 * step, so the walk must run before any comparison.
 */
#include "app/icona_sni.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QtEndian>

#include "app/log_app.h"

namespace ciarlino {

// --- Wire forms of the protocol's structures.

QDBusArgument& operator<<(QDBusArgument& a, const VoceLayoutMenu& v) {
    a.beginStructure();
    a << v.id << v.proprieta;
    // A D-Bus signature cannot refer to itself, so children travel as variants. The element type
    // is given explicitly because an item without children must still produce the same signature,
    // (ia{sv}av).
    a.beginArray(qMetaTypeId<QDBusVariant>());
    for (const VoceLayoutMenu& f : v.figli) a << QDBusVariant(QVariant::fromValue(f));
    a.endArray();
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, VoceLayoutMenu& v) {
    a.beginStructure();
    a >> v.id >> v.proprieta;
    a.beginArray();
    // The target may already hold children; without this the ones read would be appended to them.
    v.figli.clear();
    while (!a.atEnd()) {
        QDBusVariant figlio;
        a >> figlio;
        // A structure inside a variant arrives still marshalled, and the cast runs this same
        // operator on it, one level deeper for each generation.
        v.figli << qdbus_cast<VoceLayoutMenu>(figlio.variant());
    }
    a.endArray();
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const ProprietaVoceMenu& p) {
    a.beginStructure();
    a << p.id << p.proprieta;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, ProprietaVoceMenu& p) {
    a.beginStructure();
    a >> p.id >> p.proprieta;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const ProprietaTolteMenu& p) {
    a.beginStructure();
    a << p.id << p.nomi;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, ProprietaTolteMenu& p) {
    a.beginStructure();
    a >> p.id >> p.nomi;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const EventoMenu& e) {
    a.beginStructure();
    a << e.id << e.evento << e.dati << e.quando;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, EventoMenu& e) {
    a.beginStructure();
    a >> e.id >> e.evento >> e.dati >> e.quando;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const PixmapSni& p) {
    a.beginStructure();
    a << p.larghezza << p.altezza << p.argb;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, PixmapSni& p) {
    a.beginStructure();
    a >> p.larghezza >> p.altezza >> p.argb;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const SuggerimentoSni& s) {
    a.beginStructure();
    a << s.nomeIcona << s.immagini << s.titolo << s.testo;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, SuggerimentoSni& s) {
    a.beginStructure();
    a >> s.nomeIcona >> s.immagini >> s.titolo >> s.testo;
    a.endStructure();
    return a;
}

namespace {

const QString percorsoVoce = QStringLiteral("/StatusNotifierItem");
const QString percorsoDelMenu = QStringLiteral("/MenuBar");
const QString osservatore = QStringLiteral("org.kde.StatusNotifierWatcher");

// A label as the protocol writes it: '_' marks a mnemonic, so a literal one is doubled; Qt's
// '&&' is a literal '&' and a single '&' a mnemonic.
QString etichettaDi(const QString& testo) {
    QString e;
    e.reserve(testo.size());
    // "&Apri_file" becomes "_Apri__file", and "A && B" becomes "A & B". An '&' at the very end has
    // no partner and is written as '_'.
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo.at(i);
        if (c == u'_') {
            e += QStringLiteral("__");
        } else if (c == u'&') {
            if (i + 1 < testo.size() && testo.at(i + 1) == u'&') {
                e += u'&';
                ++i;
            } else {
                e += u'_';
            }
        } else {
            e += c;
        }
    }
    return e;
}

// A key sequence as lists of key names ("Control", "Shift", "Alt", "Super", then the key).
QList<QStringList> scorciatoiaDi(const QKeySequence& sequenza) {
    QList<QStringList> tasti;
    for (int i = 0; i < sequenza.count(); ++i) {
        // One inner list per chord: Ctrl+Shift+S gives [[Control, Shift, S]], and a sequence of
        // two chords gives two lists.
        const QKeyCombination k = sequenza[i];
        QStringList t;
        const Qt::KeyboardModifiers m = k.keyboardModifiers();
        if (m & Qt::ControlModifier) t << QStringLiteral("Control");
        if (m & Qt::AltModifier) t << QStringLiteral("Alt");
        if (m & Qt::ShiftModifier) t << QStringLiteral("Shift");
        if (m & Qt::MetaModifier) t << QStringLiteral("Super");
        t << QKeySequence(k.key()).toString(QKeySequence::PortableText);
        tasti << t;
    }
    return tasti;
}

QVariantMap filtrate(const QVariantMap& tutte, const QStringList& nomi) {
    // An empty list of names asks for everything. Names the item lacks are skipped, so the result
    // may be smaller than the request.
    if (nomi.isEmpty()) return tutte;
    QVariantMap scelte;
    for (const QString& n : nomi)
        if (auto it = tutte.constFind(n); it != tutte.constEnd()) scelte.insert(n, *it);
    return scelte;
}

}  // namespace

// --- The menu.

void EsportatoreMenu::registraTipi() {
    // The static initialiser runs the registrations once per process, however many exporters are
    // made. List types need an entry of their own beside their element type.
    static const bool fatto = [] {
        qDBusRegisterMetaType<VoceLayoutMenu>();
        qDBusRegisterMetaType<ProprietaVoceMenu>();
        qDBusRegisterMetaType<QList<ProprietaVoceMenu>>();
        qDBusRegisterMetaType<ProprietaTolteMenu>();
        qDBusRegisterMetaType<QList<ProprietaTolteMenu>>();
        qDBusRegisterMetaType<EventoMenu>();
        qDBusRegisterMetaType<QList<EventoMenu>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        qDBusRegisterMetaType<PixmapSni>();
        qDBusRegisterMetaType<QList<PixmapSni>>();
        qDBusRegisterMetaType<SuggerimentoSni>();
        return true;
    }();
    (void)fatto;
}

EsportatoreMenu::EsportatoreMenu(QMenu* menu, QObject* genitore) : QObject(genitore), menu_(menu) {
    // Must come before anything is exported. The tray item builds its exporter in the initialiser
    // list, so its own pixmap and tooltip types are known too by the time it registers its
    // objects.
    registraTipi();
    // With a zero interval the timer fires on the next pass of the event loop, so a burst of
    // action changes ends in a single comparison.
    invio_.setSingleShot(true);
    invio_.setInterval(0);
    connect(&invio_, &QTimer::timeout, this, &EsportatoreMenu::invia);
    segui(menu);
    // What a host gets first is what later changes are told against.
    layout(0, -1, {});
    // The walk just above is called for its side effects: it gives out the ids and fills the list
    // of them that is read here.
    for (int id : std::as_const(struttura_)) inviate_.insert(id, proprietaDi(id));
}

EsportatoreMenu::~EsportatoreMenu() = default;

void EsportatoreMenu::segui(QMenu* menu) {
    if (!menu) return;
    menu->installEventFilter(this);
    // Actions added, removed or changed reach the menu as events.
    connect(menu, &QObject::destroyed, this, [this] { cambiato(); });
}

bool EsportatoreMenu::eventFilter(QObject* oggetto, QEvent* e) {
    switch (e->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            cambiato();
            break;
        default:
            break;
    }
    // The event is only observed: it goes on to the menu, which needs it for its own bookkeeping.
    return QObject::eventFilter(oggetto, e);
}

int EsportatoreMenu::idDi(QAction* a) {
    // Ids are given on first sight and start from 1, since 0 is the root. Numbers are not reused,
    // so an id a host still remembers cannot come to mean another action.
    if (auto it = ids_.constFind(a); it != ids_.constEnd()) return *it;
    const int id = prossimoId_++;
    ids_.insert(a, id);
    azioni_.insert(id, a);
    // By now the object is being destroyed and its pointer serves only as a key. Taking it out of
    // the table matters because a new action may be allocated at the same address and would
    // otherwise inherit the old id.
    connect(a, &QObject::destroyed, this, [this, a] {
        azioni_.remove(ids_.take(a));
        cambiato();
    });
    // A submenu's own actions send their events to that submenu, so it needs the filter as well.
    if (a->menu()) segui(a->menu());
    return id;
}

// An unknown id and a destroyed action both give null, so callers need a single check.
QAction* EsportatoreMenu::azione(int id) const { return azioni_.value(id).data(); }

QMenu* EsportatoreMenu::menuDi(int id) const {
    // The root has no action behind it and is answered from the menu itself.
    if (id == 0) return menu_.data();
    QAction* a = azione(id);
    return a ? a->menu() : nullptr;
}

QVariantMap EsportatoreMenu::proprietaDi(int id) const {
    QVariantMap p;
    if (id == 0) {
        if (menu_) p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return p;
    }
    QAction* a = azione(id);
    // An unknown id yields an empty map; methods that must report an error check the id or the key
    // themselves.
    if (!a) return p;
    if (a->isSeparator()) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        p.insert(QStringLiteral("label"), etichettaDi(a->text()));
    }
    p.insert(QStringLiteral("enabled"), a->isEnabled());
    p.insert(QStringLiteral("visible"), a->isVisible());
    // These keys exist only while the action is checkable. When it stops being so they vanish from
    // the map, and the sending step reports them as removed.
    if (a->isCheckable()) {
        p.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        p.insert(QStringLiteral("toggle-state"), a->isChecked() ? 1 : 0);
    }
    if (a->menu()) p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    if (!a->shortcut().isEmpty())
        p.insert(QStringLiteral("shortcut"), QVariant::fromValue(scorciatoiaDi(a->shortcut())));
    return p;
}

VoceLayoutMenu EsportatoreMenu::layout(int id, int profondita, const QStringList& nomi) {
    VoceLayoutMenu v;
    v.id = id;
    v.proprieta = filtrate(proprietaDi(id), nomi);
    // Only a full walk from the root rebuilds the list of ids; a host asking for one branch or a
    // few levels must not wipe it.
    if (id == 0 && profondita < 0 && nomi.isEmpty()) struttura_.clear();
    QMenu* menu = menuDi(id);
    // Depth 0 stops at the item itself. With depth 1 the children are listed and called with 0, so
    // they come back without children of their own; a negative depth is passed on as -1 and never
    // runs out.
    if (!menu || profondita == 0) return v;
    for (QAction* a : menu->actions()) {
        const int figlio = idDi(a);
        // The parent is added before its descendants, so the list is in depth-first order: items 1
        // and 2, with 3 inside 1, give 1, 3, 2.
        if (!struttura_.contains(figlio)) struttura_ << figlio;
        v.figli << layout(figlio, profondita < 0 ? -1 : profondita - 1, nomi);
    }
    return v;
}

void EsportatoreMenu::cambiato() {
    // A timer already running is left alone, so later changes join the pending send instead of
    // postponing it.
    if (!invio_.isActive()) invio_.start();
}

void EsportatoreMenu::invia() {
    // This is also called directly before a menu opens; stopping the timer keeps the same changes
    // from being compared again afterwards.
    invio_.stop();
    const QList<int> prima = struttura_;
    layout(0, -1, {});
    // When ids came, went or moved, the host is told to read the layout again from the root
    // (parent 0) under a new revision. Property differences are then pointless, and rebuilding the
    // remembered maps drops the ids that are gone.
    if (struttura_ != prima) {
        inviate_.clear();
        for (int id : std::as_const(struttura_)) inviate_.insert(id, proprietaDi(id));
        emit LayoutUpdated(++revisione_, 0);
        return;
    }
    QList<ProprietaVoceMenu> cambiate;
    QList<ProprietaTolteMenu> tolte;
    for (int id : std::as_const(struttura_)) {
        const QVariantMap ora = proprietaDi(id);
        const QVariantMap vecchie = inviate_.value(id);
        if (ora == vecchie) continue;
        QVariantMap diverse;
        // A key missing from the old map reads as an invalid variant, which differs from the new
        // value, so new properties count as changed. If only the text goes from "Pausa" to
        // "Riprendi", just the label is sent.
        for (auto it = ora.constBegin(); it != ora.constEnd(); ++it)
            if (vecchie.value(it.key()) != it.value()) diverse.insert(it.key(), it.value());
        // A removed property needs its own list, as it has no new value to send: clearing a
        // shortcut puts "shortcut" here.
        QStringList via;
        for (auto it = vecchie.constBegin(); it != vecchie.constEnd(); ++it)
            if (!ora.contains(it.key())) via << it.key();
        if (!diverse.isEmpty()) cambiate << ProprietaVoceMenu{id, diverse};
        if (!via.isEmpty()) tolte << ProprietaTolteMenu{id, via};
        inviate_.insert(id, ora);
    }
    if (!cambiate.isEmpty() || !tolte.isEmpty()) emit ItemsPropertiesUpdated(cambiate, tolte);
}

uint EsportatoreMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                VoceLayoutMenu& risultato) {
    // Runs first, because the walk may meet actions not seen before and give them ids.
    risultato = layout(parentId, recursionDepth, propertyNames);
    return revisione_;
}

QList<ProprietaVoceMenu> EsportatoreMenu::GetGroupProperties(const QList<int>& ids,
                                                             const QStringList& propertyNames) {
    QList<ProprietaVoceMenu> r;
    for (int id : ids) {
        if (id != 0 && !azione(id)) continue;  // an id we never gave
        r << ProprietaVoceMenu{id, filtrate(proprietaDi(id), propertyNames)};
    }
    return r;
}

QDBusVariant EsportatoreMenu::GetProperty(int id, const QString& name) {
    const QVariantMap p = proprietaDi(id);
    if (!p.contains(name)) {
        // An error reply needs a pending D-Bus call, and there is none when the method is called
        // from C++. The returned 0 is a filler: a D-Bus variant must hold some value.
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such item or property"));
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(p.value(name));
}

bool EsportatoreMenu::evento(int id, const QString& eventId) {
    // False means only that the id is unknown. A click on a disabled item or an event name not
    // handled here still counts as delivered, so the host gets no error.
    if (id != 0 && !azione(id)) return false;
    if (eventId == QLatin1String("clicked")) {
        // The action is also the timer's context, so a click is dropped if the action is destroyed
        // before the loop comes round. Entries with a submenu are not triggered.
        if (QAction* a = azione(id); a && a->isEnabled() && !a->menu()) {
            // After the reply, from the event loop: the action may quit or open windows.
            QTimer::singleShot(0, a, [a] { a->trigger(); });
        }
    } else if (eventId == QLatin1String("opened")) {
        if (QMenu* m = menuDi(id)) emit m->aboutToShow();
    }
    return true;
}

void EsportatoreMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!evento(id, eventId) && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such item"));
}

QList<int> EsportatoreMenu::EventGroup(const QList<EventoMenu>& events) {
    QList<int> errori;
    for (const EventoMenu& e : events)
        if (!evento(e.id, e.evento)) errori << e.id;
    return errori;
}

bool EsportatoreMenu::AboutToShow(int id) {
    QMenu* m = menuDi(id);
    if (!m) return false;
    // Slots connected to this signal may edit the actions here, which is why the comparison comes
    // after it.
    emit m->aboutToShow();
    // The refresh's changes go out before the host shows the menu.
    const uint revisione = revisione_;
    // A new revision shows a change of items, but property changes leave the revision as it is;
    // they show only by comparing the remembered maps. The copy is cheap, as Qt containers share
    // their data until one is modified.
    const QHash<int, QVariantMap> prima = inviate_;
    invia();
    return revisione != revisione_ || prima != inviate_;
}

QList<int> EsportatoreMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    QList<int> aggiornare;
    for (int id : ids) {
        if (id != 0 && !azione(id)) {
            idErrors << id;
            continue;
        }
        // Each menu is refreshed and compared in turn, so an id is listed only if its own call
        // sent something.
        if (AboutToShow(id)) aggiornare << id;
    }
    return aggiornare;
}

// --- The item.

IconaSni::IconaSni(QMenu* menu, QDBusConnection bus, QObject* genitore)
    : QObject(genitore),
      menu_(menu),
      bus_(std::move(bus)),
      servizio_(QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                    .arg(QCoreApplication::applicationPid())),
      esportatore_(std::make_unique<EsportatoreMenu>(menu)) {
    suggerimento_.titolo = QCoreApplication::applicationName();
    // Without a connection the export flag stays false, and the later methods neither emit signals
    // nor contact the watcher.
    if (!bus_.isConnected()) return;
    const auto opzioni = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                         QDBusConnection::ExportAllProperties;
    esportata_ = bus_.registerObject(percorsoVoce, this, opzioni) &&
                 bus_.registerObject(percorsoDelMenu, esportatore_.get(), opzioni);
    if (!esportata_) {
        qCWarning(lcApp) << "the tray icon cannot be exported on the bus";
        return;
    }
    // If the well-known name cannot be had, the connection's unique name stands in for it, so the
    // watcher still receives an address that leads to this object.
    if (!bus_.registerService(servizio_)) servizio_ = bus_.baseService();
    registra();
}

IconaSni::~IconaSni() {
    if (!esportata_) return;
    bus_.unregisterObject(percorsoDelMenu);
    bus_.unregisterObject(percorsoVoce);
    // The unique name belongs to the connection and is not ours to release.
    if (servizio_ != bus_.baseService()) bus_.unregisterService(servizio_);
}

void IconaSni::registra() {
    if (!esportata_) return;
    QDBusMessage m = QDBusMessage::createMethodCall(osservatore, QStringLiteral("/StatusNotifierWatcher"),
                                                    osservatore,
                                                    QStringLiteral("RegisterStatusNotifierItem"));
    m << servizio_;
    // The bus must not launch a watcher just to deliver this. The reply is not read, so an absent
    // watcher costs nothing.
    m.setAutoStartService(false);
    bus_.asyncCall(m);
}

QString IconaSni::titolo() const { return QCoreApplication::applicationName(); }

void IconaSni::impostaIcona(const QImage& immagine) {
    immagini_.clear();
    for (const QSize lato : {immagine.size(), immagine.size() / 2}) {
        // A null image has size 0x0 and both sizes are skipped: the icon list ends up empty, and
        // the host is still notified.
        if (lato.isEmpty()) continue;
        const QImage img =
            immagine.scaled(lato, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32);
        // The sizes come from the scaled image, since keeping the aspect ratio may round a side
        // differently from the size asked. A 64x64 icon gives 16384 bytes, and its 32x32 half
        // 4096.
        Pixmap p{img.width(), img.height(), {}};
        p.argb.resize(qsizetype(img.width()) * img.height() * 4);
        auto* fuori = reinterpret_cast<quint32*>(p.argb.data());
        for (int y = 0; y < img.height(); ++y) {
            // Rows are fetched one at a time because an image's lines may be padded, while the
            // output is packed. Pixel 0x80FF0000 is written as bytes 80 FF 00 00 whatever the
            // machine's byte order.
            const auto* riga = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                qToBigEndian<quint32>(riga[x], fuori + qsizetype(y) * img.width() + x);
        }
        immagini_ << p;
    }
    if (esportata_) emit NewIcon();
}

void IconaSni::impostaSuggerimento(const QString& titolo, const QString& testo) {
    // Setting the same text again sends no signal, so callers may repeat it freely.
    if (suggerimento_.titolo == titolo && suggerimento_.testo == testo) return;
    suggerimento_.titolo = titolo;
    suggerimento_.testo = testo;
    if (esportata_) emit NewToolTip();
}

void IconaSni::apri(const QPoint& dove) {
    if (!menu_) return;
    // After the reply, from the event loop.
    const QPoint proposta = QGuiApplication::screenAt(dove) ? dove : QCursor::pos();
    const QPoint p = posizioneMenu_ ? posizioneMenu_(proposta) : proposta;
    // The menu is the timer's context and is held by a guarded pointer, so nothing opens if it is
    // destroyed in the meantime.
    QTimer::singleShot(0, menu_, [m = menu_, p] {
        if (!m) return;
        m->popup(p);
    });
}

// The host's coordinates are ignored here, unlike in ContextMenu.
void IconaSni::Activate(int, int) { apri(QCursor::pos()); }
// The empty methods are still exported, so a host calling them gets a normal reply and not an
// unknown-method error.
void IconaSni::SecondaryActivate(int, int) {}
void IconaSni::ContextMenu(int x, int y) { apri(QPoint(x, y)); }
void IconaSni::Scroll(int, const QString&) {}
void IconaSni::ProvideXdgActivationToken(const QString&) {}

}  // namespace ciarlino
