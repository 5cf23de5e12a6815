/*
 * Hands callers a MotoreSpeechd through its base type, MotoreVoce.
 */
#include "app/motore_voce.h"

#include "presentation/speechd/motore_speechd.h"

namespace ciarlino {

std::unique_ptr<MotoreVoce> creaMotoreVoce() { return std::make_unique<MotoreSpeechd>(); }

}  // namespace ciarlino
