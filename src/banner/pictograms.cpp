// PLACEHOLDER
#include "banner/pictograms.h"
namespace velm {
void Pictograms::BuildPictograms() {}
void Pictograms::FlashSprites() {}
}
