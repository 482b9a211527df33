// The built-in startup image made by the snapshot maker at build time, linked into each
// executable that carries it, and the CRC-32 of its bytes. KESH_BUILTIN_IMAGE names the file,
// builtin_image_crc.h gives KESH_BUILTIN_IMAGE_CRC.
#include <cstdint>

#include "builtin_image_crc.h"

extern "C" const uint32_t kesh_builtin_image_crc = KESH_BUILTIN_IMAGE_CRC;

asm(".section .rodata\n"
    ".balign 16\n"
    ".globl kesh_builtin_image\n"
    "kesh_builtin_image:\n"
    ".incbin \"" KESH_BUILTIN_IMAGE "\"\n"
    ".globl kesh_builtin_image_end\n"
    "kesh_builtin_image_end:\n"
    ".previous\n");
