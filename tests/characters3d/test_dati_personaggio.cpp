/*
 * Checks how JSON text is decoded into a character description, and which texts give no result at
 * all. The cases start from one valid description and swap a single fragment, so each differs from
 * accepted text in one place. One test reads back every decoded field; the tables then only ask
 * whether a variant is accepted or refused.
 */
#include <gtest/gtest.h>

#include "characters3d/dati_personaggio.h"

namespace ciarlino {
namespace {

// A valid description with one part; `sostituisci` swaps one fragment for another.
QByteArray descrizione(const char* da = nullptr, const char* a = nullptr) {
    // Line breaks and indentation inside the raw string are part of the text, so a fragment that
    // spans two lines must repeat them exactly.
    QByteArray d = R"({"nome": "Gatto", "testaPerno": [0.5, 2, -0.25], "min": [-1, 0, -1],
        "max": [1, 3, 1], "parti": [{"file": "zampa", "ruolo": "gamba", "gruppo": "corpo",
        "fase": 1, "perno": [0.1, 0.2, 0.3]}]})";
    if (da) {
        // Without this check a mistyped fragment would leave the description unchanged, and the
        // case would test nothing. The replacement below touches every occurrence, so a fragment
        // should include its key to stay unique.
        EXPECT_TRUE(d.contains(da)) << da;
        d.replace(da, a);
    }
    return d;
}

TEST(DatiPersonaggio, validDescription_decodesEveryField) {
    const auto d = decodificaPersonaggio(descrizione());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->nome, "Gatto");
    // The outer parentheses stop the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(d->testaPerno, (std::array<double, 3>{0.5, 2, -0.25}));
    EXPECT_EQ(d->min, (std::vector<double>{-1, 0, -1}));
    EXPECT_EQ(d->max, (std::vector<double>{1, 3, 1}));
    ASSERT_EQ(d->parti.size(), 1u);
    const DatiParte& p = d->parti[0];
    EXPECT_EQ(p.file, "zampa");
    EXPECT_EQ(p.ruolo, "gamba");
    EXPECT_EQ(p.gruppo, "corpo");
    EXPECT_EQ(p.fase, 1);
    ASSERT_TRUE(p.perno);
    EXPECT_EQ(*p.perno, (std::array<double, 3>{0.1, 0.2, 0.3}));
}

TEST(DatiPersonaggio, acceptedVariants_decode) {
    // Unknown keys are ignored, a pivot may be missing or null, and fase may be negative or
    // written as 2.0. For min two numbers are enough, and max may have four; an empty part list
    // also decodes.
    const std::pair<const char*, const char*> casi[] = {
        {R"("nome": "Gatto",)", R"("nome": "Gatto", "colore": [1, 2], "altro": {"x": null},)"},
        {R"("fase": 1,)", R"("fase": 1, "extra": "ignorata",)"},
        {R"(, "perno": [0.1, 0.2, 0.3])", ""},
        {R"(, "perno": [0.1, 0.2, 0.3])", R"(, "perno": null)"},
        {R"("fase": 1,)", R"("fase": 2.0,)"},
        {R"("fase": 1,)", R"("fase": -3,)"},
        {R"("min": [-1, 0, -1])", R"("min": [-1, 0])"},
        {R"("max": [1, 3, 1])", R"("max": [1, 3, 1, 7])"},
        {R"([{"file")", R"([{"ruolo": "x", "gruppo": "testa", "fase": 0, "file": "b"}, {"file")"},
        {R"("parti": [{"file": "zampa", "ruolo": "gamba", "gruppo": "corpo",
        "fase": 1, "perno": [0.1, 0.2, 0.3]}])",
         R"("parti": [])"},
    };
    for (const auto& [da, a] : casi) EXPECT_TRUE(decodificaPersonaggio(descrizione(da, a))) << a;
}

TEST(DatiPersonaggio, partWithoutPivot_hasNone) {
    const auto d = decodificaPersonaggio(descrizione(R"(, "perno": [0.1, 0.2, 0.3])", ""));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->parti[0].perno);
}

TEST(DatiPersonaggio, invalidDescriptions_areRefused) {
    // Each removed key takes one comma with it, so the rest is still valid JSON and the missing
    // key is what gets refused. Among the numbers, 1.5 is not whole and 3e12 lies far beyond the
    // 32-bit limit of about 2.1e9. One bad entry in parti refuses the whole description, even
    // beside a valid part.
    const std::pair<const char*, const char*> casi[] = {
        // missing keys
        {R"("nome": "Gatto",)", ""},
        {R"("testaPerno": [0.5, 2, -0.25],)", ""},
        {R"("min": [-1, 0, -1],)", ""},
        {R"(,
        "max": [1, 3, 1])",
         ""},
        {R"("file": "zampa",)", ""},
        {R"("ruolo": "gamba",)", ""},
        {R"("gruppo": "corpo",)", ""},
        {R"("fase": 1,)", ""},
        // wrong types
        {R"("nome": "Gatto")", R"("nome": 7)"},
        {R"("nome": "Gatto")", R"("nome": null)"},
        {R"("fase": 1,)", R"("fase": 1.5,)"},
        {R"("fase": 1,)", R"("fase": "1",)"},
        {R"("fase": 1,)", R"("fase": true,)"},
        {R"("fase": 1,)", R"("fase": 3e12,)"},
        {R"("file": "zampa")", R"("file": ["zampa"])"},
        {R"("min": [-1, 0, -1])", R"("min": [-1, "0", -1])"},
        {R"("min": [-1, 0, -1])", R"("min": {"x": -1, "y": 0})"},
        {R"("testaPerno": [0.5, 2, -0.25])", R"("testaPerno": "0.5 2 -0.25")"},
        {R"("perno": [0.1, 0.2, 0.3])", R"("perno": [0.1, null, 0.3])"},
        {R"("parti": [)", R"("parti": {"a": )"},
        {R"([{"file")", R"([3, {"file")"},
        // short lists
        {R"("testaPerno": [0.5, 2, -0.25])", R"("testaPerno": [0.5, 2])"},
        {R"("perno": [0.1, 0.2, 0.3])", R"("perno": [0.1, 0.2])"},
        {R"("perno": [0.1, 0.2, 0.3])", R"("perno": [])"},
        {R"("min": [-1, 0, -1])", R"("min": [-1])"},
        {R"("max": [1, 3, 1])", R"("max": [])"},
    };
    for (const auto& [da, a] : casi) {
        EXPECT_FALSE(decodificaPersonaggio(descrizione(da, a))) << da << " -> " << a;
    }
}

TEST(DatiPersonaggio, notAnObjectOrNotJson_isRefused) {
    // Valid JSON with another top level, such as a list, null or a string, is refused just like
    // text that is empty, cut short, followed by extra words or not UTF-8.
    const QByteArray casi[] = {
        "", "{", "[]", "null", "\"gatto\"", "{\"nome\": \"x\"} extra", "\xff\xfe{}"};
    for (const QByteArray& c : casi) EXPECT_FALSE(decodificaPersonaggio(c)) << c.toStdString();
}

}  // namespace
}  // namespace ciarlino
