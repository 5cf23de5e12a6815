#pragma once

#include <QString>
#include <QtGlobal>

namespace ciarlino {

// Whether the program starts by itself when the user logs in.
class AvvioAlLogin {
public:
    AvvioAlLogin() = default;
    virtual ~AvvioAlLogin() = default;
    Q_DISABLE_COPY_MOVE(AvvioAlLogin)

    // True when the program is set to start at login, read from the real state.
    virtual bool abilitato() const = 0;
    // Sets the program to start at login; false when that could not be done.
    virtual bool abilita() = 0;
    // Stops the program from starting at login; false when that could not be done.
    virtual bool disabilita() = 0;
};

// Login start through the desktop's autostart folder: the entry
// `<cartella>/ciarlino.desktop`. Enabled means the entry exists and does not say
// `Hidden=true`. Enabling writes the whole entry atomically (creating the folder);
// disabling removes it.
class AvvioXdg final : public AvvioAlLogin {
public:
    // `programma` is the absolute path of the program the entry starts.
    explicit AvvioXdg(QString programma, QString cartella = cartellaPredefinita());

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when the variable is
    // unset, empty or not an absolute path.
    static QString cartellaPredefinita();
    // The installed program when this build was installed, else the running one.
    static QString programmaPredefinito();

    QString percorsoVoce() const;

    bool abilitato() const override;
    bool abilita() override;
    bool disabilita() override;

    // The autostart entry that starts `programma`, its path quoted for the
    // entry's Exec key.
    static QByteArray voce(const QString& programma);

private:
    QString programma_;
    QString cartella_;
};

// In-memory login start for tests: remembers the state, and can be told to fail
// every change (the state then stays as it was, or becomes `statoDopoErrore`).
class AvvioInMemoria final : public AvvioAlLogin {
public:
    explicit AvvioInMemoria(bool abilitato = false) : abilitato_(abilitato) {}

    // From now on every change fails and leaves the state at `statoDopoErrore`.
    void falliscaCon(bool statoDopoErrore) {
        fallisce_ = true;
        statoDopoErrore_ = statoDopoErrore;
    }
    int cambiamenti() const { return cambiamenti_; }

    bool abilitato() const override { return abilitato_; }
    bool abilita() override { return cambia(true); }
    bool disabilita() override { return cambia(false); }

private:
    bool cambia(bool stato) {
        ++cambiamenti_;
        if (fallisce_) {
            abilitato_ = statoDopoErrore_;
            return false;
        }
        abilitato_ = stato;
        return true;
    }

    bool abilitato_;
    bool fallisce_ = false;
    bool statoDopoErrore_ = false;
    int cambiamenti_ = 0;
};

}  // namespace ciarlino
