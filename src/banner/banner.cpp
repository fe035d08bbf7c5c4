// PLACEHOLDER
#include "banner/banner.h"
namespace velm { void Banner::ShowBanner() { pictograms_.BuildPictograms(); } }
