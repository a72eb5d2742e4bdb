/* Stands in for the Gumbo HTML5 parser in the Windows build when Gumbo's
   Debian source cannot be downloaded. MuPDF reaches Gumbo only from its HTML
   and EPUB readers, which that build leaves out (FZ_ENABLE_HTML=0,
   FZ_ENABLE_EPUB=0); its XML code still names these functions, so they must
   exist, and reaching one of them is a fault of the build. */
#include <stdio.h>
#include <stdlib.h>

#include <gumbo.h>

static void not_built_in(void) {
    fputs("Dalmiro: HTML parsing is not part of this build\n", stderr);
    abort();
}

const char* gumbo_normalized_tagname(GumboTag tag) {
    (void)tag;
    not_built_in();
    return "";
}

GumboOutput* gumbo_parse_with_options(const GumboOptions* options, const char* buffer, size_t buffer_length) {
    (void)options;
    (void)buffer;
    (void)buffer_length;
    not_built_in();
    return NULL;
}

void gumbo_destroy_output(const GumboOptions* options, GumboOutput* output) {
    (void)options;
    (void)output;
    not_built_in();
}
