// The eight characters. Each is about 3.6 units tall, stands on y = 0 and faces −x; every
// moving part is modelled in place with its root a rounded end around its pivot, buried in
// its parent, so that no gap opens at the ends of its swing.

#include <cmath>

#include "modello.h"

namespace personaggi {

namespace {

constexpr double pi = 3.14159265358979323846;

// A colour region of a shape: a thin closed skin over the part of `base` inside `zona`.
Forma zona(const Forma& base, const Forma& zona, double spessore = 0.02) {
    // The result is solid: the whole of the base within the region, grown by spessore. Only the
    // outer spessore shows, the rest is buried in the base. Where two skins overlap the thicker
    // one is seen, so the thickness also sets the order of the layers.
    return intersezione(gonfia(base, spessore), zona);
}

V3 specchia(V3 v) { return {v.x, v.y, -v.z}; }

struct Occhio {
    V3 centro;
    V3 raggi{0.13, 0.25, 0.19};  // depth, height, width, looking along −x
    // In radians and without regard to side: occhio flips the sign for an eye on negative z.
    double giro = 0.4;           // turned outward about y
    std::string fondo = "nero";  // the eye ball
    std::string iride;           // a ring of colour in front, if any
    // Only height and width are read; the depth comes from the ball, so x stays 0.
    V3 irideRaggi{0, 0.2, 0.15};
    std::string pupilla;  // the pupil in front of the iris, if any
    V3 pupillaRaggi{0, 0.15, 0.1};
    double luce = 0.09;  // radius of the highlight
};

// An eye: the ball, then each colour nearer the front as a slightly thicker skin, then a
// highlight up and towards the viewer; the whole turned outward about its centre.
Parte occhio(const std::string& file, const Occhio& o) {
    // The centre is also the pivot of the part and of the outward turn.
    const V3 c = o.centro;
    const Forma palla = ellissoide(c, o.raggi);
    // Cuts the coloured disc with an ellipsoid lying along x, centred two ball depths in front and
    // two long, so it ends exactly at the eye's centre and never reaches the back of the ball. At
    // the ball's foremost point it has narrowed to about 0.87 of r, since sqrt(1 - 0.25) = 0.87.
    auto davanti = [&](V3 r, double spessore) {
        const Forma tubo = ellissoide(c - V3{o.raggi.x * 2, 0, 0}, {o.raggi.x * 2, r.y, r.z});
        return zona(palla, tubo, spessore);
    };
    Parte p{file, "occhio", "testa", 0, c, {}};
    // Layers by thickness over the ball: iris 0.012, pupil 0.022, highlight 0.034. The order must
    // hold, or an inner colour disappears under the one meant to lie behind it. Such thin skins
    // also need voxels finer than the default.
    p.gusci.push_back({o.fondo, palla, 0.01});
    if (!o.iride.empty()) p.gusci.push_back({o.iride, davanti(o.irideRaggi, 0.012), 0.008});
    if (!o.pupilla.empty()) {
        p.gusci.push_back({o.pupilla, davanti(o.pupillaRaggi, 0.022), 0.008});
    }
    const double ly = o.raggi.y * 0.42, lz = o.raggi.z * 0.3;
    // Solves the ellipsoid's equation for the depth at this height and width. The ratios are
    // fixed, so t = 1 - 0.42² - 0.3² = 0.7336 for any eye, and the highlight sits 0.857 of the
    // depth in front of the centre.
    const double t = 1 - (ly / o.raggi.y) * (ly / o.raggi.y) - (lz / o.raggi.z) * (lz / o.raggi.z);
    const V3 superficie = c + V3{-o.raggi.x * std::sqrt(std::max(t, 0.0)), ly, lz};
    // The offset is towards +z for both eyes, so the two highlights lie on the same side, as from
    // one light, and are not mirrored.
    p.gusci.push_back({"bianco", zona(palla, sfera(superficie, o.luce), 0.034), 0.006});
    // The side is read from the centre's sign; an eye exactly at z = 0 counts as being on +z.
    const double g = c.z >= 0 ? o.giro : -o.giro;
    // All shells take the same turn about the same point, which keeps the layers aligned.
    for (Guscio& s : p.gusci) s.forma = ruota(s.forma, c, rotY(g));
    return p;
}

// Both eyes, the second the mirror image of the first (which sits on +z).
void dueOcchi(Modello& m, Occhio o) {
    // The argument is a copy, so moving its centre to the other side does not touch the caller's
    // eye.
    m.parti.push_back(occhio("occhio_d", o));
    o.centro = specchia(o.centro);
    m.parti.push_back(occhio("occhio_s", o));
}

// An open mouth on the face of `testa`: flat along its top edge (its pivot) and round below,
// deep enough into the head that squashed shut it still shows as a line; a tongue at the
// bottom.
Parte bocca(const Forma& testa, V3 alto, double largo, double alto_, double giro = 0,
            bool lingua = true, const std::string& materiale = "interno") {
    // The vector given to semispazio points out of the half that is kept, so an upward one keeps
    // what lies below alto. The width is the full one and is halved here, while the height is the
    // drop below the edge: 0.24 by 0.18 gives a half width of 0.12 and a drop of 0.18.
    const Forma forma =
        intersezione(ellissoide(alto, {0.3, alto_, largo * 0.5}), semispazio(alto, {0, 1, 0}));
    Parte p{"bocca", "bocca", "testa", 0, alto, {}};
    p.gusci.push_back({materiale, zona(testa, forma, 0.016), 0.008});
    if (lingua) {
        // The tongue's top comes at 0.95 - 0.55 = 0.4 of the mouth's height below the edge.
        // Intersecting it with the mouth keeps it from spilling over the lip, and its thicker
        // skin, 0.028 against 0.016, puts it in front.
        const Forma l = ellissoide(alto - V3{0, alto_ * 0.95, 0}, {0.3, alto_ * 0.55, largo * 0.3});
        p.gusci.push_back({"lingua", zona(testa, intersezione(l, forma), 0.028), 0.008});
    }
    if (giro != 0) {
        // Turning about the pivot leaves the top edge's midpoint where the part hinges.
        for (Guscio& s : p.gusci) s.forma = ruota(s.forma, alto, rotY(giro));
    }
    return p;
}

// A point of the surface of `f` near `p`.
V3 sullaSuperficie(const Forma& f, V3 p) {
    // Each step moves against the gradient by the value of the field, which lands on the surface
    // at once if the field is a true distance; repeating it corrects blends and ellipsoids, where
    // it may be only close to one. There is no convergence test, so p must start near the surface.
    for (int i = 0; i < 8; ++i) p = p - gradiente(f, p, 1e-3) * f(p);
    return p;
}

// A rounded spike standing out of the surface of `su` near `vicino`.
Forma spina(const Forma& su, V3 vicino, double alto, double raggio) {
    // The guess is snapped to the surface first, so the points in the models below need only be
    // roughly placed. The foot then goes 0.12 under the skin along the normal, so that the spike's
    // base leaves no gap on a curved surface.
    const V3 s = sullaSuperficie(su, vicino);
    const V3 n = gradiente(su, s, 1e-3);
    return cono(s - n * 0.12, s + n * alto, raggio, 0.045);
}

// Starts a part with no shells; the caller adds them. Left without a pivot, the part gets none in
// the JSON either.
Parte parte(const std::string& file, const std::string& ruolo, const std::string& gruppo,
            int fase = 0, std::optional<V3> perno = {}) {
    return Parte{file, ruolo, gruppo, fase, perno, {}};
}

// Rosy cheeks on both sides of the face.
Guscio guance(const Forma& testa, V3 centro, V3 raggi) {
    // Both cheeks are one shell made of two separate patches, so centro is given for one side
    // only.
    return {"guancia", zona(testa, specchioZ(ellissoide(centro, raggi)), 0.018), 0.01};
}

// A leg of a figure standing on two feet: a rounded hip around the pivot, a short shaft and a
// foot that points forward.
Parte gambaEretta(const std::string& file, int fase, V3 anca, double raggio, V3 piede,
                  V3 raggiPiede, const std::string& materiale, const std::string& scarpa) {
    Parte p = parte(file, "gamba", "corpo", fase, anca);
    // The shaft ends 0.08 behind and 0.1 above the foot's centre, inside the foot, which leaves
    // the toes reaching forward.
    const Forma gamba = cono(anca, {piede.x + 0.08, piede.y + 0.1, piede.z}, raggio, raggio * 0.9);
    const Forma pie = ellissoide(piede, raggiPiede);
    // With a single colour, leg and foot melt into one shell with a soft ankle; two colours need
    // two shells, since a shell has one material.
    if (materiale == scarpa) {
        p.gusci.push_back({materiale, unione(gamba, pie, 0.12)});
    } else {
        p.gusci.push_back({materiale, gamba});
        // The shoe includes a cuff: the leg grown by 0.02, so that it covers the shaft instead of
        // coinciding with it, cut at 1.6 foot radii above the foot's centre. For the astronaut
        // that is 0.15 + 1.6 * 0.16 = 0.406.
        p.gusci.push_back(
            {scarpa,
             unione(pie,
                    intersezione(gonfia(gamba, 0.02),
                                 semispazio({0, piede.y + raggiPiede.y * 1.6, 0}, {0, 1, 0})),
                    0.08)});
    }
    return p;
}

// An arm hanging from the shoulder (its pivot) to a round hand.
Parte braccio(const std::string& file, int fase, V3 spalla, V3 mano, double raggio,
              double raggioMano, const std::string& materiale, const std::string& guanto) {
    Parte p = parte(file, "braccio", "corpo", fase, spalla);
    const Forma b = cono(spalla, mano, raggio, raggio * 0.85);
    const Forma m = sfera(mano, raggioMano);
    // As with the legs, one colour gives one blended shell and two give two. The hand is then the
    // last shell, and robot() relies on that to carve it.
    if (materiale == guanto) {
        p.gusci.push_back({materiale, unione(b, m, 0.1)});
    } else {
        p.gusci.push_back({materiale, b});
        p.gusci.push_back({guanto, m});
    }
    return p;
}

// A leg of a four-legged figure, pivot at the hip, with a paw of another colour if asked.
Parte zampa(const std::string& file, int fase, V3 anca, double raggio, const std::string& pelo,
            const std::string& calza) {
    Parte p = parte(file, "gamba", "corpo", fase, anca);
    // The paw's centre height equals its vertical radius, 0.13, so the sole rests exactly on y =
    // 0. It is set 0.07 forward of the shaft.
    const Forma g =
        unione(cono(anca, {anca.x, 0.24, anca.z}, raggio, raggio * 0.88),
               ellissoide({anca.x - 0.07, 0.13, anca.z}, {raggio * 1.2, 0.13, raggio}), 0.1);
    p.gusci.push_back({pelo, g});
    // The sock is a skin over the finished leg up to y = 0.3, so it follows the blend between
    // shaft and paw.
    if (calza != pelo) p.gusci.push_back({calza, zona(g, semispazio({0, 0.3, 0}, {0, 1, 0}))});
    return p;
}

// ---------------------------------------------------------------------------------------
// The dinosaur: a green little tyrannosaur with a big head, a yellow belly, orange spikes
// from the crown to the tail, a jaw that drops to show teeth and a tongue.
Modello dino() {
    Modello m{"dino", {-0.3, 1.8, 0}, {}};
    // Centre of the skull. Face, eyes and jaw are placed relative to it, so moving it carries them
    // along; the body and the head's pivot are absolute.
    const V3 ct{-0.72, 2.55, 0};
    const Forma cranio = ellissoide(ct, {0.74, 0.64, 0.68});
    const Forma muso = ellissoide(ct + V3{-0.55, -0.2, 0}, {0.62, 0.42, 0.54});
    const Forma h = unione(cranio, muso, 0.3);
    // The mouth line and the hinge: ym = 2.25 and xh = -0.67. The cut, the teeth and the jaw all
    // use them and must stay in agreement.
    const double ym = ct.y - 0.3, xh = ct.x + 0.05;
    // Everything below the mouth line and in front of the hinge. Taking it from the head leaves
    // the upper jaw and the whole back of the skull.
    const Forma taglio =
        intersezione(semispazio({0, ym, 0}, {0, 1, 0}), semispazio({xh, 0, 0}, {1, 0, 0}));
    const Forma su = differenza(h, taglio, 0.04);

    Parte t = parte("testa", "testa", "testa");
    t.gusci.push_back({"pelle", su});
    // The lining of the mouth: a flat slab around the cut, kept 0.07 inside the head's outline so
    // that it does not break through the skin.
    t.gusci.push_back(
        {"interno",
         intersezione(gonfia(h, -0.07), ellissoide({ct.x - 0.5, ym, 0}, {0.7, 0.13, 0.45})),
         0.015});
    for (double x : {-1.62, -1.38, -1.12}) {
        for (double z : {-1.0, 1.0}) {
            // The row of teeth widens towards the back with the snout: 0.36 from the middle at x =
            // -1.62, 0.42 at -1.38 and 0.485 at -1.12.
            const double zz = z * (0.36 + (x + 1.62) * 0.25);
            t.gusci.push_back(
                {"denti", cono({x, ym + 0.06, zz}, {x, ym - 0.1, zz}, 0.065, 0.02), 0.01});
        }
    }
    // The spikes grow from the cut head, not the uncut one, and belong to this part so that they
    // turn with it.
    for (const V3& s : {ct + V3{-0.05, 0.7, 0}, ct + V3{0.4, 0.5, 0}, ct + V3{0.68, 0.12, 0}}) {
        t.gusci.push_back({"spine", spina(su, s, 0.22, 0.13), 0.015});
    }
    for (double z : {-0.1, 0.1}) {
        t.gusci.push_back(
            {"nero", sfera(sullaSuperficie(su, ct + V3{-1.25, -0.05, z}), 0.035), 0.008});
    }
    t.gusci.push_back(guance(su, ct + V3{-0.55, -0.05, 0.55}, {0.2, 0.13, 0.2}));
    m.parti.push_back(t);

    // The pivot is the corner of the cut, where the jaw's hinge would be.
    Parte j = parte("mascella", "mascella", "testa", 0, V3{xh, ym, 0});
    // Made from the same uncut head, so it matches the snout. It is 0.03 smaller to sit inside the
    // cheeks, rises 0.04 above the cut to close the seam, and runs 0.14 behind the hinge so that
    // its root stays buried when it drops.
    const Forma mascella = intersezione(gonfia(h, -0.03),
                                        intersezione(semispazio({0, ym + 0.04, 0}, {0, 1, 0}),
                                                     semispazio({xh + 0.14, 0, 0}, {1, 0, 0})),
                                        0.04);
    j.gusci.push_back({"pelle", mascella});
    // The ellipsoid is centred on the jaw's flat top; intersecting it with the jaw grown by 0.02
    // lets the tongue rise just 0.02 above it. It belongs to the jaw and drops with it.
    j.gusci.push_back({"lingua",
                       intersezione(gonfia(mascella, 0.02),
                                    ellissoide({ct.x - 0.6, ym + 0.04, 0}, {0.45, 0.08, 0.28})),
                       0.012});
    m.parti.push_back(j);

    Occhio o;
    o.centro = ct + V3{-0.42, 0.25, 0.33};
    o.raggi = {0.13, 0.26, 0.2};
    o.giro = 0.35;
    // A white ball with a pupil and no iris: iride stays empty, so occhio skips that layer.
    o.fondo = "bianco";
    o.pupilla = "nero";
    o.pupillaRaggi = {0, 0.22, 0.16};
    o.luce = 0.075;
    dueOcchi(m, o);

    // The upper ellipsoid is centred on the head's pivot, (-0.3, 1.8, 0), so the neck stays filled
    // while the head turns.
    const Forma corpo = unione(ellissoide({0.15, 1.2, 0}, {0.85, 0.85, 0.72}),
                               ellissoide({-0.3, 1.8, 0}, {0.5, 0.55, 0.5}), 0.35);
    Parte c = parte("corpo", "corpo", "corpo");
    c.gusci.push_back({"pelle", corpo});
    c.gusci.push_back({"pancia", zona(corpo, ellissoide({-0.6, 1.15, 0}, {0.45, 0.72, 0.52}))});
    for (const V3& s : {V3{0.2, 2.05, 0}, V3{0.65, 1.8, 0}, V3{0.95, 1.4, 0}}) {
        c.gusci.push_back({"spine", spina(corpo, s, 0.24, 0.14), 0.015});
    }
    m.parti.push_back(c);

    // The +z side gets the suffix _d and the other _s. Arm and leg of the same side have opposite
    // phases, so they can swing against each other.
    for (int lato : {1, -1}) {
        const std::string s = lato > 0 ? "_d" : "_s";
        m.parti.push_back(braccio("braccio" + s, lato > 0 ? 1 : 0, {-0.5, 1.5, 0.45 * lato},
                                  {-0.88, 1.28, 0.52 * lato}, 0.14, 0.13, "pelle", "pelle"));
        Parte g = gambaEretta("gamba" + s, lato > 0 ? 0 : 1, {0.1, 0.85, 0.42 * lato}, 0.3,
                              {-0.12, 0.15, 0.44 * lato}, {0.42, 0.16, 0.28}, "pelle", "pelle");
        // Three claws at the front of the foot, which ends at x = -0.54. They are shells of the
        // leg, so they move with it.
        for (double dz : {-0.13, 0.0, 0.13}) {
            g.gusci.push_back({"denti", sfera({-0.5, 0.1, 0.44 * lato + dz}, 0.06), 0.01});
        }
        m.parti.push_back(g);
    }

    // The pivot lies inside the body's ellipsoid, so the thick end of the tail remains covered as
    // it swings.
    const V3 radice{0.72, 1.05, 0};
    // The two cones share the joint and its radius, 0.22, so the tail bends without a step.
    const Forma coda = unione(cono(radice, {1.55, 0.72, 0}, 0.42, 0.22),
                              cono({1.55, 0.72, 0}, {2.12, 0.82, 0}, 0.22, 0.07), 0.2);
    Parte cd = parte("coda", "coda", "corpo", 0, radice);
    cd.gusci.push_back({"pelle", coda});
    for (const V3& s : {V3{1.22, 1.2, 0}, V3{1.65, 1.0, 0}}) {
        // These grow from the tail's own surface and wag with it; the ones along the back belong
        // to the body.
        cd.gusci.push_back({"spine", spina(coda, s, 0.2, 0.11), 0.015});
    }
    m.parti.push_back(cd);
    return m;
}

// The cat: an orange kitten on four legs, cream muzzle, chest, socks and tail tip, pink nose
// and inner ears, big green eyes, two stripes on the forehead.
Modello gatto() {
    Modello m{"gatto", {-0.45, 1.35, 0}, {}};
    const V3 ct{-0.8, 2.05, 0};
    // The skull and the muzzle blend into one shape, and the two puffs beside the nose are added
    // afterwards with a smaller radius so that they remain distinct.
    const Forma cranio = unione({ellissoide(ct, {0.86, 0.78, 0.92}),
                                 ellissoide(ct + V3{-0.58, -0.3, 0}, {0.34, 0.28, 0.44})},
                                0.25);
    const Forma testa =
        unione(cranio, specchioZ(ellissoide(ct + V3{-0.7, -0.32, 0.15}, {0.2, 0.17, 0.2})), 0.1);

    Parte t = parte("testa", "testa", "testa");
    t.gusci.push_back({"pelo", testa});
    t.gusci.push_back(
        {"crema", zona(testa, ellissoide(ct + V3{-0.78, -0.35, 0}, {0.4, 0.3, 0.46}))});
    // The nose is a small solid of its own, partly sunk in the muzzle, rather than a skin like the
    // cream around it.
    t.gusci.push_back({"rosa", ellissoide(ct + V3{-0.9, -0.14, 0}, {0.07, 0.06, 0.09}), 0.008});
    t.gusci.push_back(guance(testa, ct + V3{-0.5, -0.24, 0.64}, {0.2, 0.13, 0.2}));
    // The stripes draw together towards the face, from 0.17 to 0.136 off the middle. The capsules
    // only mark the region; the forehead gives the skin its curve.
    for (double z : {-0.17, 0.17}) {
        t.gusci.push_back(
            {"caramello",
             zona(testa, capsula(ct + V3{-0.55, 0.66, z}, ct + V3{-0.74, 0.38, z * 0.8}, 0.05),
                  0.028),
             0.01});
    }
    m.parti.push_back(t);

    // All three layers are in use here, and their radii must shrink towards the front: 0.28 for
    // the ball, 0.26 for the iris and 0.21 for the pupil, in height.
    Occhio o;
    o.centro = ct + V3{-0.68, 0.08, 0.4};
    o.raggi = {0.13, 0.28, 0.21};
    o.giro = 0.5;
    o.fondo = "bianco";
    o.iride = "iride";
    o.irideRaggi = {0, 0.26, 0.18};
    o.pupilla = "nero";
    o.pupillaRaggi = {0, 0.21, 0.12};
    o.luce = 0.075;
    dueOcchi(m, o);

    m.parti.push_back(bocca(testa, ct + V3{-0.88, -0.24, 0}, 0.24, 0.18));

    for (int lato : {1, -1}) {
        // The ear's wide end is its pivot and lies within the head, so its base stays hidden as
        // the ear twitches.
        const V3 base = ct + V3{0.05, 0.58, 0.44 * lato};
        const V3 punta = ct + V3{0.02, 1.12, 0.66 * lato};
        const Forma orecchio = cono(base, punta, 0.32, 0.05);
        Parte p = parte(lato > 0 ? "orecchio_d" : "orecchio_s", "orecchio", "testa",
                        lato > 0 ? 0 : 1, base);
        p.gusci.push_back({"pelo", orecchio});
        // The lining covers just the front of the ear, ahead of base.x - 0.1. The narrower cone
        // trims it so that a rim of fur is left around the pink.
        p.gusci.push_back(
            {"rosa",
             intersezione(zona(orecchio, semispazio(base + V3{-0.1, 0, 0}, {1, 0, 0}), 0.02),
                          cono(base + V3{-0.1, 0.06, 0}, punta + V3{-0.06, -0.12, 0}, 0.22, 0.02)),
             0.01});
        // Lining and ear turn together about the pivot, with the sign following the side, so the
        // pair stays symmetrical.
        for (Guscio& s : p.gusci) s.forma = ruota(s.forma, base, rotY(0.35 * lato));
        m.parti.push_back(p);
    }

    // Hindquarters and chest, joined with a wide blend. The dog uses the same two ellipsoids and
    // the same hips, so a change here probably belongs there too.
    const Forma corpo = unione(ellissoide({0.3, 0.95, 0}, {0.92, 0.56, 0.6}),
                               ellissoide({-0.35, 1.15, 0}, {0.5, 0.52, 0.52}), 0.3);
    Parte c = parte("corpo", "corpo", "corpo");
    c.gusci.push_back({"pelo", corpo});
    c.gusci.push_back({"crema", zona(corpo, ellissoide({-0.62, 0.85, 0}, {0.45, 0.5, 0.38}))});
    m.parti.push_back(c);

    // Diagonally opposite legs share a phase, 1 for this one and the last, 0 for the two between,
    // as in a trot.
    m.parti.push_back(zampa("zampa_ad", 1, {-0.35, 0.82, 0.3}, 0.21, "pelo", "crema"));
    m.parti.push_back(zampa("zampa_as", 0, {-0.35, 0.82, -0.3}, 0.21, "pelo", "crema"));
    m.parti.push_back(zampa("zampa_pd", 0, {0.85, 0.82, 0.3}, 0.21, "pelo", "crema"));
    m.parti.push_back(zampa("zampa_ps", 1, {0.85, 0.82, -0.3}, 0.21, "pelo", "crema"));

    const V3 radice{1.08, 1.15, 0};
    // Three pieces that share end points and nearly equal radii, with a common blend that rounds
    // the bends. The last one widens slightly, to 0.14, for a blunt tip.
    const Forma coda = unione(
        {capsula(radice, {1.52, 1.45, 0}, 0.14), capsula({1.52, 1.45, 0}, {1.7, 2.0, 0}, 0.13),
         cono({1.7, 2.0, 0}, {1.56, 2.42, 0}, 0.13, 0.14)},
        0.12);
    Parte cd = parte("coda", "coda", "corpo", 0, radice);
    cd.gusci.push_back({"pelo", coda});
    // A downward vector keeps the upper side: the cream starts at y = 2.2.
    cd.gusci.push_back({"crema", zona(coda, semispazio({0, 2.2, 0}, {0, -1, 0}))});
    m.parti.push_back(cd);
    return m;
}

// The dog: a caramel puppy with a cream snout and chest, floppy brown ears, a brown patch
// round one eye, a big black nose, a red collar with a golden tag and a wagging tail.
Modello cane() {
    Modello m{"cane", {-0.45, 1.35, 0}, {}};
    const V3 ct{-0.78, 2.05, 0};
    const Forma testa = unione(ellissoide(ct, {0.8, 0.72, 0.84}),
                               ellissoide(ct + V3{-0.7, -0.27, 0}, {0.46, 0.33, 0.42}), 0.3);
    Parte t = parte("testa", "testa", "testa");
    t.gusci.push_back({"caramello", testa});
    // The snout and the blaze running up between the eyes are joined into one region, so the cream
    // is a single skin without a seam.
    t.gusci.push_back(
        {"crema",
         zona(testa, unione(ellissoide(ct + V3{-0.95, -0.32, 0}, {0.5, 0.36, 0.48}),
                            capsula(ct + V3{-0.7, 0.45, 0}, ct + V3{-0.9, -0.1, 0}, 0.09), 0.1))});
    // Shared by the patch and the eye, so that the patch stays around the eye if it is moved.
    const V3 occhioD = ct + V3{-0.64, 0.14, 0.33};
    // Only the +z side has the patch; unlike most of the face it has no mirrored twin.
    t.gusci.push_back(
        {"marrone", zona(testa, ellissoide(occhioD + V3{0.02, 0.04, 0.04}, {0.3, 0.3, 0.26}))});
    t.gusci.push_back({"nero", ellissoide(ct + V3{-1.16, -0.12, 0}, {0.1, 0.09, 0.15}), 0.01});
    t.gusci.push_back(guance(testa, ct + V3{-0.62, -0.3, 0.55}, {0.18, 0.12, 0.18}));
    m.parti.push_back(t);

    Occhio o;
    o.centro = occhioD;
    o.raggi = {0.12, 0.21, 0.16};
    o.giro = 0.35;
    o.luce = 0.07;
    dueOcchi(m, o);

    m.parti.push_back(bocca(testa, ct + V3{-1.08, -0.36, 0}, 0.3, 0.2));

    // Each ear is a ball at the pivot, on the side of the head, and a thin flap hanging outside
    // it. The flap is tilted about its own centre, with opposite signs on the two sides, then
    // blended into the ball so that it hangs from the pivot.
    for (int lato : {1, -1}) {
        const V3 base = ct + V3{0.02, 0.5, 0.55 * lato};
        Parte p = parte(lato > 0 ? "orecchio_d" : "orecchio_s", "orecchio", "testa",
                        lato > 0 ? 0 : 1, base);
        const Forma orecchio =
            unione(sfera(base, 0.2),
                   ruota(ellissoide(ct + V3{0.0, 0.02, 0.86 * lato}, {0.27, 0.5, 0.12}),
                         ct + V3{0.0, 0.02, 0.86 * lato}, rotX(-0.25 * lato)),
                   0.2);
        p.gusci.push_back({"marrone", orecchio});
        m.parti.push_back(p);
    }

    const Forma corpo = unione(ellissoide({0.3, 0.95, 0}, {0.92, 0.56, 0.6}),
                               ellissoide({-0.35, 1.15, 0}, {0.5, 0.52, 0.52}), 0.3);
    Parte c = parte("corpo", "corpo", "corpo");
    c.gusci.push_back({"caramello", corpo});
    c.gusci.push_back({"crema", zona(corpo, ellissoide({-0.62, 0.85, 0}, {0.45, 0.5, 0.38}))});
    // The collar is a ring tilted by half a radian about its own centre. It and the tag are shells
    // of the body, so they stay still while the head turns.
    c.gusci.push_back(
        {"rosso", ruota(toro({-0.48, 1.45, 0}, 0.43, 0.075), {-0.48, 1.45, 0}, rotZ(-0.5))});
    c.gusci.push_back({"giallo", ellissoide({-0.92, 1.16, 0}, {0.05, 0.11, 0.11}), 0.01});
    m.parti.push_back(c);

    m.parti.push_back(zampa("zampa_ad", 1, {-0.35, 0.82, 0.3}, 0.21, "caramello", "crema"));
    m.parti.push_back(zampa("zampa_as", 0, {-0.35, 0.82, -0.3}, 0.21, "caramello", "crema"));
    m.parti.push_back(zampa("zampa_pd", 0, {0.85, 0.82, 0.3}, 0.21, "caramello", "crema"));
    m.parti.push_back(zampa("zampa_ps", 1, {0.85, 0.82, -0.3}, 0.21, "caramello", "crema"));

    // Like the cat's tail, it is rooted inside the hindquarters; the cream tip begins at y = 1.78.
    const V3 radice{1.08, 1.15, 0};
    const Forma coda = unione(cono(radice, {1.42, 1.55, 0}, 0.15, 0.12),
                              cono({1.42, 1.55, 0}, {1.5, 1.95, 0}, 0.12, 0.1), 0.1);
    Parte cd = parte("coda", "coda", "corpo", 0, radice);
    cd.gusci.push_back({"caramello", coda});
    cd.gusci.push_back({"crema", zona(coda, semispazio({0, 1.78, 0}, {0, -1, 0}))});
    m.parti.push_back(cd);
    return m;
}

// The astronaut: a child in a white suit with a big round helmet, its face showing through
// the opening, a dark blue visor pushed up, a grey backpack, orange gloves, a chest panel.
Modello astronauta() {
    Modello m{"astronauta", {0, 1.7, 0}, {}};
    const V3 ch{-0.05, 2.45, 0};
    // The volume removed from the helmet. It is kept by name because the grey rim is derived from
    // it below.
    const Forma apertura =
        ruota(ellissoide(ch + V3{-0.74, -0.06, 0}, {0.5, 0.58, 0.74}), ch, rotY(0.12));
    // The helmet is a solid ball with a hollow in front, not a thin shell; the face fills the
    // hollow.
    const Forma casco = differenza(sfera(ch, 0.88), apertura, 0.06);
    // The face reaches x = -0.91 and the helmet's sphere -0.93, so it stays just within the
    // helmet's outline.
    const Forma viso = ellissoide(ch + V3{-0.12, -0.06, 0}, {0.74, 0.68, 0.72});
    Parte t = parte("testa", "testa", "testa");
    t.gusci.push_back({"tuta", casco});
    // Growing the opening by 0.1 before laying the skin leaves a grey border around it.
    t.gusci.push_back({"grigio", zona(casco, gonfia(apertura, 0.1), 0.024)});
    // The visor is the part above ch.y + 0.5. Its skin of 0.03 is thicker than the rim's 0.024, so
    // it wins where they meet.
    t.gusci.push_back({"visiera", zona(casco,
                                       intersezione(sfera(ch + V3{-0.75, 0.5, 0}, 0.55),
                                                    semispazio(ch + V3{0, 0.5, 0}, {0, -1, 0})),
                                       0.03)});
    t.gusci.push_back({"crema", viso});
    // The hair is a skin over the face, not the helmet, and so stays inside the opening.
    t.gusci.push_back(
        {"marrone", zona(viso, ellissoide(ch + V3{-0.62, 0.5, 0}, {0.45, 0.26, 0.55}))});
    t.gusci.push_back(guance(viso, ch + V3{-0.7, -0.22, 0.36}, {0.12, 0.09, 0.12}));
    for (int lato : {1, -1}) {
        // A quarter turn about x stands the ring upright against the side of the helmet; the small
        // ball fills its middle.
        t.gusci.push_back({"grigio", ruota(toro(ch + V3{0, 0, 0.86 * lato}, 0.16, 0.07),
                                           ch + V3{0, 0, 0.86 * lato}, rotX(pi / 2))});
        t.gusci.push_back({"accento", sfera(ch + V3{0, 0, 0.84 * lato}, 0.12), 0.01});
    }
    m.parti.push_back(t);

    Occhio o;
    o.centro = ch + V3{-0.76, 0.03, 0.26};
    o.raggi = {0.1, 0.18, 0.13};
    o.giro = 0.45;
    o.luce = 0.05;
    dueOcchi(m, o);
    // Laid on the face: given the helmet instead, the mouth would be cut from the wrong surface.
    m.parti.push_back(bocca(viso, ch + V3{-0.82, -0.24, 0}, 0.2, 0.14));

    const Forma busto = ellissoide({0.05, 1.15, 0}, {0.6, 0.65, 0.58});
    Parte c = parte("corpo", "corpo", "corpo");
    c.gusci.push_back({"tuta", busto});
    // Two opposite half-spaces leave a band from y = 0.7 to 0.82, which becomes the belt.
    c.gusci.push_back({"accento", zona(busto, intersezione(semispazio({0, 0.82, 0}, {0, 1, 0}),
                                                           semispazio({0, 0.7, 0}, {0, -1, 0})))});
    const Forma pannello = zona(busto, scatola({-0.6, 1.25, 0}, {0.3, 0.22, 0.28}, 0.08), 0.03);
    c.gusci.push_back({"grigio", pannello});
    const std::pair<const char*, double> bottoni[] = {
        {"rosso", 0.14}, {"giallo", 0.0}, {"azzurro", -0.14}};
    for (const auto& [colore, z] : bottoni) {
        // The buttons are skins of the bust, 0.055 thick, and so stand 0.025 proud of the panel,
        // which is 0.03 thick.
        c.gusci.push_back({colore, zona(busto, sfera({-0.62, 1.28, z}, 0.06), 0.055), 0.01});
    }
    // The backpack is set towards +x, behind the figure, with its front sunk into the bust.
    c.gusci.push_back({"grigio", scatola({0.6, 1.3, 0}, {0.28, 0.45, 0.42}, 0.15)});
    m.parti.push_back(c);

    for (int lato : {1, -1}) {
        const std::string s = lato > 0 ? "_d" : "_s";
        // Suit and glove differ in colour, so each arm comes back as two shells.
        m.parti.push_back(braccio("braccio" + s, lato > 0 ? 1 : 0, {0.0, 1.5, 0.52 * lato},
                                  {-0.08, 0.95, 0.66 * lato}, 0.17, 0.17, "tuta", "accento"));
        m.parti.push_back(gambaEretta("gamba" + s, lato > 0 ? 0 : 1, {0.05, 0.75, 0.27 * lato},
                                      0.23, {-0.1, 0.15, 0.29 * lato}, {0.32, 0.16, 0.22}, "tuta",
                                      "grigio"));
    }
    return m;
}

// The robot: a blue metal box with rounded corners, a dark screen for a face with glowing
// eyes and mouth, blushing cheeks, an antenna with a red bulb that wobbles, a chest panel.
Modello robot() {
    Modello m{"robot", {0, 1.7, 0}, {}};
    const V3 ch{-0.05, 2.35, 0};
    const Forma testa = scatola(ch, {0.66, 0.58, 0.78}, 0.3);
    // The screen is kept as a shape because the cheeks and the mouth are laid on it; on the bare
    // head their skins would partly sink under it.
    const Forma schermo = zona(testa, scatola(ch + V3{-0.6, 0, 0}, {0.4, 0.42, 0.6}, 0.15), 0.02);
    Parte t = parte("testa", "testa", "testa");
    t.gusci.push_back({"metallo", testa});
    t.gusci.push_back({"carbone", schermo});
    t.gusci.push_back(guance(schermo, ch + V3{-0.7, -0.16, 0.42}, {0.1, 0.07, 0.1}));
    for (int lato : {1, -1}) {
        t.gusci.push_back({"grigio", scatola(ch + V3{0, 0, 0.8 * lato}, {0.2, 0.2, 0.08}, 0.07)});
        t.gusci.push_back({"luce", sfera(ch + V3{0, 0, 0.86 * lato}, 0.07), 0.01});
    }
    m.parti.push_back(t);

    Occhio o;
    o.centro = ch + V3{-0.7, 0.08, 0.25};
    o.raggi = {0.07, 0.17, 0.12};
    o.giro = 0.1;
    o.fondo = "luce";
    o.luce = 0.04;
    dueOcchi(m, o);
    // No tongue, and the lit material in place of the dark interior, so the mouth reads as part of
    // the display.
    m.parti.push_back(bocca(schermo, ch + V3{-0.72, -0.16, 0}, 0.3, 0.12, 0, false, "luce"));

    const V3 base = ch + V3{0, 0.5, 0};
    // The antenna takes the role of an ear in the head's group. The ball at its root is mostly
    // buried in the top of the head.
    Parte a = parte("antenna", "orecchio", "testa", 0, base);
    a.gusci.push_back(
        {"grigio", unione(sfera(base, 0.12), capsula(base, ch + V3{0, 0.98, 0}, 0.045), 0.06)});
    a.gusci.push_back({"rosso", sfera(ch + V3{0, 1.02, 0}, 0.11), 0.01});
    m.parti.push_back(a);

    const Forma corpo = scatola({0.02, 1.05, 0}, {0.58, 0.52, 0.62}, 0.25);
    const Forma pannello = zona(corpo, scatola({-0.52, 1.08, 0}, {0.2, 0.26, 0.38}, 0.08), 0.02);
    Parte c = parte("corpo", "corpo", "corpo");
    c.gusci.push_back({"metallo", corpo});
    // The neck belongs to the body and spans the gap between its top at y = 1.57 and the bottom of
    // the head at 1.77, reaching into both so that turning the head opens nothing.
    c.gusci.push_back({"grigio", capsula({0, 1.45, 0}, {0, 1.9, 0}, 0.17)});
    c.gusci.push_back({"grigio", pannello});
    const std::pair<const char*, V3> bottoni[] = {{"rosso", {-0.6, 1.18, 0.16}},
                                                  {"giallo", {-0.6, 1.18, 0.0}},
                                                  {"azzurro", {-0.6, 1.18, -0.16}},
                                                  {"luce", {-0.6, 0.97, 0.0}}};
    for (const auto& [colore, p] : bottoni) {
        // Laid on the panel, which already stands out by 0.02, so the buttons end 0.04 above the
        // body.
        c.gusci.push_back({colore, zona(pannello, sfera(p, 0.06), 0.02), 0.01});
    }
    m.parti.push_back(c);

    for (int lato : {1, -1}) {
        const std::string s = lato > 0 ? "_d" : "_s";
        Parte b = braccio("braccio" + s, lato > 0 ? 1 : 0, {0.0, 1.32, 0.64 * lato},
                          {-0.06, 0.82, 0.74 * lato}, 0.13, 0.18, "grigio", "metallo");
        // Cuts a slot 0.1 wide into the hand, leaving two fingers. The last shell is the hand only
        // because the two materials differ, and the cut must come before the part is copied into
        // the model.
        b.gusci.back().forma =
            differenza(b.gusci.back().forma,
                       scatola({-0.14, 0.68, 0.74 * lato}, {0.14, 0.1, 0.05}, 0.03), 0.02);
        m.parti.push_back(b);
        Parte g = parte("gamba" + s, "gamba", "corpo", lato > 0 ? 0 : 1, V3{0.02, 0.6, 0.3 * lato});
        g.gusci.push_back(
            {"grigio", capsula({0.02, 0.6, 0.3 * lato}, {0.02, 0.25, 0.3 * lato}, 0.16)});
        // The foot's half height equals its centre height, 0.14, so it stands on the ground.
        g.gusci.push_back(
            {"metallo", scatola({-0.08, 0.14, 0.3 * lato}, {0.32, 0.14, 0.23}, 0.11)});
        m.parti.push_back(g);
    }
    return m;
}

// The penguin: a round dark body with a milk-white belly and face, an orange beak whose lower
// half opens, orange feet, flippers that swing.
Modello pinguino() {
    Modello m{"pinguino", {-0.05, 1.9, 0}, {}};
    const V3 ch{-0.12, 2.5, 0};
    const Forma testa = sfera(ch, 0.74);
    // Two overlapping balls give the white face its two lobes around the eyes.
    const Forma viso = unione(sfera(ch + V3{-0.4, 0.03, 0.24}, 0.45),
                              sfera(ch + V3{-0.4, 0.03, -0.24}, 0.45), 0.1);
    Parte t = parte("testa", "testa", "testa");
    t.gusci.push_back({"carbone", testa});
    // The lower ellipsoid extends the white under the beak, towards the belly's patch on the body.
    t.gusci.push_back(
        {"latte",
         zona(testa, unione(viso, ellissoide(ch + V3{-0.45, -0.5, 0}, {0.4, 0.4, 0.5}), 0.2))});
    t.gusci.push_back(guance(testa, ch + V3{-0.5, -0.22, 0.46}, {0.14, 0.1, 0.14}));
    t.gusci.push_back(
        {"arancio", cono(ch + V3{-0.6, -0.08, 0}, ch + V3{-1.12, -0.16, 0}, 0.19, 0.05), 0.012});
    // The inside of the beak is narrower and shorter than the two halves, so it shows mainly when
    // the lower one opens.
    t.gusci.push_back(
        {"interno", cono(ch + V3{-0.62, -0.2, 0}, ch + V3{-0.95, -0.23, 0}, 0.11, 0.03), 0.01});
    m.parti.push_back(t);

    // The lower beak plays the part of a jaw, as in the dinosaur. It is shorter and thinner than
    // the upper half, 0.4 long against 0.52, and so tucks in beneath it.
    Parte j = parte("becco", "mascella", "testa", 0, ch + V3{-0.6, -0.2, 0});
    j.gusci.push_back(
        {"arancio", cono(ch + V3{-0.6, -0.23, 0}, ch + V3{-1.0, -0.28, 0}, 0.14, 0.04), 0.012});
    m.parti.push_back(j);

    Occhio o;
    o.centro = ch + V3{-0.6, 0.1, 0.27};
    o.raggi = {0.1, 0.19, 0.14};
    o.giro = 0.35;
    o.luce = 0.06;
    dueOcchi(m, o);

    const Forma corpo = ellissoide({0.05, 1.3, 0}, {0.82, 1.12, 0.82});
    Parte c = parte("corpo", "corpo", "corpo");
    c.gusci.push_back({"carbone", corpo});
    c.gusci.push_back({"latte", zona(corpo, ellissoide({-0.5, 1.15, 0}, {0.6, 0.88, 0.64}))});
    m.parti.push_back(c);

    for (int lato : {1, -1}) {
        const std::string s = lato > 0 ? "_d" : "_s";
        const V3 spalla{-0.02, 1.85, 0.7 * lato};
        // A flipper takes the role of an arm. The ball sits on the shoulder pivot, and the flat
        // blade, only 0.1 in half thickness, leans by an angle whose sign follows the side.
        Parte b = parte("ala" + s, "braccio", "corpo", lato > 0 ? 1 : 0, spalla);
        const V3 centro{0.06, 1.3, 0.84 * lato};
        b.gusci.push_back(
            {"carbone",
             unione(sfera(spalla, 0.16),
                    ruota(ellissoide(centro, {0.22, 0.55, 0.1}), centro, rotX(0.22 * lato)), 0.2)});
        m.parti.push_back(b);
        const V3 anca{0.0, 0.45, 0.3 * lato};
        Parte g = parte("piede" + s, "gamba", "corpo", lato > 0 ? 0 : 1, anca);
        // The foot's centre and vertical radius are both 0.09, so the sole touches y = 0; the
        // short leg above starts inside the body.
        g.gusci.push_back(
            {"arancio", unione(capsula(anca, {-0.05, 0.12, 0.31 * lato}, 0.11),
                               ellissoide({-0.28, 0.09, 0.33 * lato}, {0.36, 0.09, 0.23}), 0.08)});
        m.parti.push_back(g);
    }
    const V3 radice{0.68, 0.55, 0};
    Parte cd = parte("coda", "coda", "corpo", 0, radice);
    cd.gusci.push_back({"carbone", cono(radice, {1.02, 0.32, 0}, 0.2, 0.08)});
    m.parti.push_back(cd);
    return m;
}

// The little ghost: a pale floating dome with a scalloped hem, big black eyes, a round open
// mouth with a pink tongue, blushing cheeks, little arms and a curling wisp behind.
Modello fantasmino() {
    Modello m{"fantasmino", {0, 1.5, 0}, {}};
    const V3 ct{0, 2.05, 0};
    const Forma testa = sfera(ct, 1.0);
    Parte t = parte("testa", "testa", "testa");
    t.gusci.push_back({"spettro", testa});
    t.gusci.push_back(guance(testa, ct + V3{-0.72, -0.14, 0.6}, {0.2, 0.13, 0.2}));
    m.parti.push_back(t);

    Occhio o;
    o.centro = ct + V3{-0.86, 0.12, 0.32};
    o.raggi = {0.12, 0.27, 0.18};
    o.giro = 0.4;
    o.luce = 0.08;
    dueOcchi(m, o);
    m.parti.push_back(bocca(testa, ct + V3{-0.97, -0.2, 0}, 0.3, 0.24));

    // A body that flares a little down to a hem of round lobes.
    Forma orlo = sfera({0.72, 0.82, 0}, 0.28);
    for (int i = 1; i < 8; ++i) {
        const double a = i * 2 * pi / 8;
        orlo = unione(orlo, sfera({0.72 * std::cos(a), 0.82, 0.72 * std::sin(a)}, 0.28));
    }
    // The cone widens from 0.9 to 0.98 and is cut flat at y = 0.86. The lobes, centred at 0.82,
    // cover that edge and reach down to 0.54, which leaves the ghost floating.
    const Forma corpo = unione(intersezione(cono({0, 1.7, 0}, {0, 0.6, 0}, 0.9, 0.98),
                                            semispazio({0, 0.86, 0}, {0, -1, 0}), 0.08),
                               orlo, 0.14);
    // White would vanish on a light desktop: the body shades to a cool veil towards its hem.
    Parte c = parte("corpo", "corpo", "corpo");
    c.gusci.push_back({"spettro", corpo});
    c.gusci.push_back({"velo", zona(corpo, semispazio({0, 1.0, 0}, {0, 1, 0}))});
    m.parti.push_back(c);

    for (int lato : {1, -1}) {
        const std::string s = lato > 0 ? "_d" : "_s";
        m.parti.push_back(braccio("braccio" + s, lato > 0 ? 1 : 0, {-0.1, 1.45, 0.8 * lato},
                                  {-0.32, 1.2, 1.0 * lato}, 0.2, 0.17, "spettro", "spettro"));
    }
    const V3 radice{0.62, 1.0, 0};
    Parte cd = parte("coda", "coda", "corpo", 0, radice);
    // The wisp is two cones that meet at radius 0.13, the second turning upwards; the veil colours
    // the last 0.3 around its tip.
    const Forma coda = unione(cono(radice, {1.25, 0.72, 0}, 0.32, 0.13),
                              cono({1.25, 0.72, 0}, {1.42, 0.98, 0}, 0.13, 0.06), 0.1);
    cd.gusci.push_back({"spettro", coda});
    cd.gusci.push_back({"velo", zona(coda, sfera({1.42, 0.98, 0}, 0.3))});
    m.parti.push_back(cd);
    return m;
}

// The panda: a milk-white cub with black ears, eye patches, arms, legs and shoulders, a
// black button nose, shining eyes and pink cheeks.
Modello panda() {
    Modello m{"panda", {-0.05, 1.7, 0}, {}};
    const V3 ch{-0.1, 2.35, 0};
    const Forma testa = unione(ellissoide(ch, {0.8, 0.72, 0.88}),
                               ellissoide(ch + V3{-0.62, -0.24, 0}, {0.3, 0.25, 0.36}), 0.25);
    Parte t = parte("testa", "testa", "testa");
    t.gusci.push_back({"latte", testa});
    // The eyes stand half out of the face, so that they show over the patches.
    const V3 occhioD = sullaSuperficie(testa, ch + V3{-0.6, 0.06, 0.33});
    // The patch is centred slightly lower and further out than the eye, and tilts by an angle of
    // opposite sign on each side. The z is mirrored by hand because occhioD lies on +z.
    for (int lato : {1, -1}) {
        const V3 c = occhioD + V3{0.02, -0.04, 0.03};
        const V3 cc{c.x, c.y, c.z * lato};
        t.gusci.push_back({"carbone", zona(testa, ruota(ellissoide(cc, {0.3, 0.27, 0.19}), cc,
                                                        rotX(-0.55 * lato)))});
    }
    t.gusci.push_back({"nero", ellissoide(ch + V3{-0.9, -0.14, 0}, {0.07, 0.06, 0.1}), 0.01});
    t.gusci.push_back(guance(testa, ch + V3{-0.55, -0.3, 0.58}, {0.18, 0.12, 0.18}));
    m.parti.push_back(t);

    Occhio o;
    o.centro = occhioD;
    o.raggi = {0.1, 0.19, 0.14};
    o.giro = 0.35;
    o.fondo = "bianco";
    // The white ball is needed to separate the dark pupil from the dark patch behind it.
    o.pupilla = "nero";
    o.pupillaRaggi = {0, 0.15, 0.105};
    o.luce = 0.055;
    dueOcchi(m, o);
    m.parti.push_back(bocca(testa, ch + V3{-0.9, -0.28, 0}, 0.2, 0.14));

    for (int lato : {1, -1}) {
        const V3 base = ch + V3{0.05, 0.52, 0.5 * lato};
        Parte p = parte(lato > 0 ? "orecchio_d" : "orecchio_s", "orecchio", "testa",
                        lato > 0 ? 0 : 1, base);
        p.gusci.push_back(
            {"carbone",
             unione(sfera(base, 0.16),
                    ellissoide(ch + V3{0.05, 0.76, 0.62 * lato}, {0.16, 0.25, 0.25}), 0.15)});
        m.parti.push_back(p);
    }

    const Forma corpo = ellissoide({0.05, 1.05, 0}, {0.68, 0.75, 0.66});
    Parte c = parte("corpo", "corpo", "corpo");
    c.gusci.push_back({"latte", corpo});
    // The dark band covers the body from y = 1.38 up, where the arms of the same colour are
    // attached, so the shoulders read as one with them.
    c.gusci.push_back({"carbone", zona(corpo, semispazio({0, 1.38, 0}, {0, -1, 0}))});
    m.parti.push_back(c);

    for (int lato : {1, -1}) {
        const std::string s = lato > 0 ? "_d" : "_s";
        m.parti.push_back(braccio("braccio" + s, lato > 0 ? 1 : 0, {0.0, 1.5, 0.52 * lato},
                                  {-0.16, 1.0, 0.66 * lato}, 0.2, 0.19, "carbone", "carbone"));
        m.parti.push_back(gambaEretta("gamba" + s, lato > 0 ? 0 : 1, {0.05, 0.7, 0.3 * lato}, 0.26,
                                      {-0.08, 0.16, 0.32 * lato}, {0.3, 0.17, 0.24}, "carbone",
                                      "carbone"));
    }
    // The pivot lies inside both the body and the ball of the tail, so the tail remains attached
    // as it swings.
    const V3 radice{0.62, 0.72, 0};
    Parte cd = parte("coda", "coda", "corpo", 0, radice);
    cd.gusci.push_back({"latte", sfera({0.72, 0.7, 0}, 0.16)});
    m.parti.push_back(cd);
    return m;
}
}  // namespace

std::vector<Modello> tuttiIModelli() {
    // Each call builds all the models anew and hands them over by value; main picks from them by
    // name afterwards.
    return {dino(), gatto(), cane(), astronauta(), robot(), pinguino(), fantasmino(), panda()};
}

}  // namespace personaggi
