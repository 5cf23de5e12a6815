#include "settings/vista/finestra_impostazioni.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFrame>
#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <utility>

#include "settings/vista/impostazioni_view.h"

namespace ciarlino {
namespace {

// A plain top-level widget reads as a filler to screen readers; this one is the
// application's window, and says so.
QAccessibleInterface* accessibilitaFinestra(const QString& classe, QObject* oggetto) {
    if (classe != QLatin1String(FinestraImpostazioni::staticMetaObject.className()) || !oggetto ||
        !oggetto->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(oggetto), QAccessible::Window);
}

}  // namespace

FinestraImpostazioni::FinestraImpostazioni(std::function<void(Personaggio)> anteprima,
                                           QWidget* parent, std::unique_ptr<AvvioAlLogin> avvio)
    : QWidget(parent, Qt::Window) {
    static const bool fabbricaInstallata = [] {
        QAccessible::installFactory(&accessibilitaFinestra);
        return true;
    }();
    Q_UNUSED(fabbricaInstallata);
    if (!avvio) avvio = std::make_unique<AvvioXdg>(AvvioXdg::programmaPredefinito());
    setWindowTitle(QStringLiteral("Ciarlino — Impostazioni"));
    setAccessibleName(windowTitle());
    setFixedSize(520, 640);

    vista_ = new ImpostazioniView(std::move(anteprima), std::move(avvio));
    // Many apps make the list longer than the window: the view scrolls then.
    auto* scorrimento = new QScrollArea(this);
    scorrimento->setFrameShape(QFrame::NoFrame);
    scorrimento->setWidgetResizable(true);
    scorrimento->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorrimento->setWidget(vista_);
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addWidget(scorrimento);

    auto* chiudi = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(chiudi, &QShortcut::activated, this, &QWidget::close);
    auto* esci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(esci, &QShortcut::activated, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

FinestraImpostazioni::~FinestraImpostazioni() = default;

void FinestraImpostazioni::mostra() {
    // Shown again while already open still brings in the apps seen meanwhile.
    if (isVisible()) vista_->ricaricaApp();
    show();
    raise();
    activateWindow();
}

}  // namespace ciarlino
