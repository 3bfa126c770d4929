/*
 * Passes the load sequence's catalogue on to BuildActionCatalogue and lets its exceptions reach
 * the caller.
 */
#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/exports/library_catalogue.h"

namespace PlxPLC {

void BuildLibraryCatalogue(TPlxActionCatalogue& catalogue) { BuildActionCatalogue(catalogue); }

}  // namespace PlxPLC
