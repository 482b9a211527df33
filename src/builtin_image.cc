// The built-in startup image made by the snapshot maker at build time, linked into each
// executable that carries it. KESH_BUILTIN_IMAGE names the file.
asm(".section .rodata\n"
    ".balign 16\n"
    ".globl kesh_builtin_image\n"
    "kesh_builtin_image:\n"
    ".incbin \"" KESH_BUILTIN_IMAGE "\"\n"
    ".globl kesh_builtin_image_end\n"
    "kesh_builtin_image_end:\n"
    ".previous\n");
