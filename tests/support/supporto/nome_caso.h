#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cctype>
#include <string>
#include <string_view>
#include <type_traits>

namespace ciarlino::test {

// A case's name made into a test name: ASCII letters and digits stay, anything else becomes
// '_' (a test name allows no more); an empty name becomes "vuoto".
inline std::string nomeDiTest(std::string_view nome) {
    std::string s;
    s.reserve(nome.size());
    for (const char c : nome) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return s.empty() ? std::string("vuoto") : s;
}
inline std::string nomeDiTest(const char* nome) { return nomeDiTest(std::string_view(nome)); }
inline std::string nomeDiTest(const QString& nome) { return nomeDiTest(nome.toStdString()); }

// The name generator of every parameterised suite: each case is named after its `nome` field,
// or after itself when the parameter is the name. The names so stay the same from build to
// build, unlike the parameter's bytes.
//   INSTANTIATE_TEST_SUITE_P(Casi, Suite, ::testing::Values(...), NomeDelCaso{});
struct NomeDelCaso {
    template <class Caso>
    std::string operator()(const ::testing::TestParamInfo<Caso>& info) const {
        if constexpr (requires { info.param.nome; }) {
            return nomeDiTest(info.param.nome);
        } else {
            return nomeDiTest(info.param);
        }
    }
};

}  // namespace ciarlino::test
