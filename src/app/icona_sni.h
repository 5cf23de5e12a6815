#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <memory>

class QAction;
class QMenu;

namespace ciarlino {

// One item of a DBusMenu layout: id, properties, children (each child inside a variant).
struct VoceLayoutMenu {
    int id = 0;
    QVariantMap proprieta;
    QList<VoceLayoutMenu> figli;
};

// The properties of one item (ia{sv}).
struct ProprietaVoceMenu {
    int id = 0;
    QVariantMap proprieta;
};

// The properties an item no longer has (ias).
struct ProprietaTolteMenu {
    int id = 0;
    QStringList nomi;
};

// One event of EventGroup (isvu).
struct EventoMenu {
    int id = 0;
    QString evento;
    QDBusVariant dati{QVariant(0)};  // a valid value: the type's signature is taken from it
    uint quando = 0;
};

// A QMenu exported over com.canonical.dbusmenu, readable by every tray host: every call is
// answered for every id, the root (id 0, the menu itself) included, whose properties say that
// it holds a submenu. Items are the menu's actions, in order, with their submenus; each action
// keeps its id for the life of the exporter. Labels, enabled and visible state, separators,
// check marks (toggle-type "checkmark"), submenus and shortcuts are exported; a change of any
// action is sent as ItemsPropertiesUpdated (a change of the items themselves as
// LayoutUpdated), coalesced, from the event loop. "clicked" triggers the action; AboutToShow
// of the root emits the menu's aboutToShow, so the menu is refreshed as it would be before
// showing on screen.
//
// D-Bus interface: the slots, signals and properties below, under their protocol names.
class EsportatoreMenu final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ versione)
    Q_PROPERTY(QString TextDirection READ direzione)
    Q_PROPERTY(QString Status READ stato)
    Q_PROPERTY(QStringList IconThemePath READ percorsiTemi)
public:
    // The menu must outlive the exporter.
    explicit EsportatoreMenu(QMenu* menu, QObject* genitore = nullptr);
    ~EsportatoreMenu() override;
    Q_DISABLE_COPY_MOVE(EsportatoreMenu)

    uint versione() const { return 3; }
    QString direzione() const { return QStringLiteral("ltr"); }
    QString stato() const { return QStringLiteral("normal"); }
    QStringList percorsiTemi() const { return {}; }

    // The properties of one item (the protocol's names; defaults left out).
    QVariantMap proprietaDi(int id) const;
    // The layout below `id`, `profondita` levels deep (-1: all), with only `nomi` (all when
    // empty). Unknown id: an item with no properties and no children.
    VoceLayoutMenu layout(int id, int profondita, const QStringList& nomi);

    static void registraTipi();

public slots:
    // Output arguments are found by their type's name: written in full.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   ciarlino::VoceLayoutMenu& layout);
    QList<ciarlino::ProprietaVoceMenu> GetGroupProperties(const QList<int>& ids,
                                                          const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<ciarlino::EventoMenu>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    void ItemsPropertiesUpdated(const QList<ciarlino::ProprietaVoceMenu>& updatedProps,
                                const QList<ciarlino::ProprietaTolteMenu>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    QAction* azione(int id) const;
    QMenu* menuDi(int id) const;
    int idDi(QAction* azione);
    void segui(QMenu* menu);
    void cambiato();
    void invia();
    bool evento(int id, const QString& eventId);

    QPointer<QMenu> menu_;
    QHash<int, QPointer<QAction>> azioni_;
    QHash<QAction*, int> ids_;
    int prossimoId_ = 1;
    uint revisione_ = 1;
    QHash<int, QVariantMap> inviate_;  // the properties last sent, per id
    QList<int> struttura_;             // ids in layout order, to notice a change of items
    QTimer invio_;
};

// The program's StatusNotifierItem on the session bus: the icon, title, tooltip and menu a
// tray host shows. The item is a menu (ItemIsMenu): hosts open the exported menu themselves
// on a click; a host that calls Activate or ContextMenu gets the same QMenu opened at the
// pointer (at the given point for ContextMenu, when it is on a screen).
//
// The object is at /StatusNotifierItem and its menu at /MenuBar on the connection given; it
// owns the bus name org.kde.StatusNotifierItem-<pid>-1 and registers it with the
// StatusNotifierWatcher at construction (registra() registers again, for a watcher that
// came later).
class IconaSni final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ categoria)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ titolo)
    Q_PROPERTY(QString Status READ stato)
    Q_PROPERTY(int WindowId READ finestra)
    Q_PROPERTY(QString IconName READ nomeIcona)
    Q_PROPERTY(QString IconThemePath READ nomeIcona)
    Q_PROPERTY(QList<ciarlino::PixmapSni> IconPixmap READ immagini)
    Q_PROPERTY(QString OverlayIconName READ nomeIcona)
    Q_PROPERTY(QList<ciarlino::PixmapSni> OverlayIconPixmap READ nessunaImmagine)
    Q_PROPERTY(QString AttentionIconName READ nomeIcona)
    Q_PROPERTY(QList<ciarlino::PixmapSni> AttentionIconPixmap READ nessunaImmagine)
    Q_PROPERTY(QString AttentionMovieName READ nomeIcona)
    Q_PROPERTY(ciarlino::SuggerimentoSni ToolTip READ suggerimento)
    Q_PROPERTY(bool ItemIsMenu READ eMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ percorsoMenu)
public:
    struct Pixmap {
        int larghezza = 0;
        int altezza = 0;
        QByteArray argb;  // ARGB32, network byte order
    };
    struct Suggerimento {
        QString nomeIcona;
        QList<Pixmap> immagini;
        QString titolo;
        QString testo;
    };

    // The menu must outlive the item. Nothing is exported when the connection is not up.
    IconaSni(QMenu* menu, QDBusConnection bus, QObject* genitore = nullptr);
    ~IconaSni() override;
    Q_DISABLE_COPY_MOVE(IconaSni)

    // Whether the item and its menu are exported under the item's bus name.
    bool esportata() const { return esportata_; }
    const QString& servizio() const { return servizio_; }
    // Registers with the StatusNotifierWatcher (asynchronously; a missing watcher is fine).
    void registra();

    // The icon: the image, at its own size and halved (hosts pick the size they need).
    void impostaIcona(const QImage& immagine);
    // The tooltip's title and text.
    void impostaSuggerimento(const QString& titolo, const QString& testo);
    const QString& testoSuggerimento() const { return suggerimento_.testo; }
    EsportatoreMenu& esportatore() { return *esportatore_; }

    QString categoria() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("ciarlino"); }
    QString titolo() const;
    QString stato() const { return QStringLiteral("Active"); }
    int finestra() const { return 0; }
    QString nomeIcona() const { return {}; }
    QList<Pixmap> immagini() const { return immagini_; }
    QList<Pixmap> nessunaImmagine() const { return {}; }
    Suggerimento suggerimento() const { return suggerimento_; }
    bool eMenu() const { return true; }
    QDBusObjectPath percorsoMenu() const { return QDBusObjectPath(QStringLiteral("/MenuBar")); }

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);
    void ProvideXdgActivationToken(const QString& token);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    void apri(const QPoint& dove);

    QPointer<QMenu> menu_;
    QDBusConnection bus_;
    QString servizio_;
    bool esportata_ = false;
    std::unique_ptr<EsportatoreMenu> esportatore_;
    QList<Pixmap> immagini_;
    Suggerimento suggerimento_;
};

using PixmapSni = IconaSni::Pixmap;
using SuggerimentoSni = IconaSni::Suggerimento;

}  // namespace ciarlino

Q_DECLARE_METATYPE(ciarlino::VoceLayoutMenu)
Q_DECLARE_METATYPE(ciarlino::ProprietaVoceMenu)
Q_DECLARE_METATYPE(ciarlino::ProprietaTolteMenu)
Q_DECLARE_METATYPE(ciarlino::EventoMenu)
Q_DECLARE_METATYPE(ciarlino::PixmapSni)
Q_DECLARE_METATYPE(ciarlino::SuggerimentoSni)
