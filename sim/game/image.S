// The game code a plugin searches for: the eight signatures, each with the relative operands a
// plugin follows at fixed distances from it, and the loaders whose own code holds the address of
// their path buffer. The operands are real: the linker resolves them to the data of gamedata.cpp
// and the loaders of loaders.cpp. Listed first among the game's sources, so that only the C
// runtime's start-up code lies before them; the game checks at start that none of it matches.
//
// Assembled with GLOWMENDER_BIG_IMAGE for the stand-in of realistic size, the same code goes into
// a section of its own that the linker places after 64 MiB of filler code (the section .bigcode,
// uninitialised, filled with code-like bytes at start-up), so that the signatures lie near the end
// of the image. There each signature of the seven blocks ends at a page boundary and the page after
// it holds only the rest of its own block, so that a switch can make exactly that page unreadable.
    .intel_syntax noprefix
#ifdef GLOWMENDER_BIG_IMAGE
    .section .bigcode,"bx"
    .p2align 12
    .globl gameFillerCode
gameFillerCode:
    .space 64 * 1024 * 1024
    .globl gameFillerCodeEnd
gameFillerCodeEnd:
    .section .gamecode,"xr"
#else
    .data
    .globl gameFillerCode
    .globl gameFillerCodeEnd
gameFillerCode:
gameFillerCodeEnd:
    .text
#endif

// Where a signature of `length` bytes begins: in the big image, so that it ends at a page boundary.
.macro SIGNATURE_START name, length
#ifdef GLOWMENDER_BIG_IMAGE
    .p2align 12, 0xCC
    .skip 4096 - \length, 0xCC
#endif
    .globl \name
\name:
.endm

// A 32-bit displacement counted from the end of a four-byte operand, as rel32 operands are.
.macro REL32 target
    .long \target - . - 4
.endm

// Moves to a fixed offset of a region, filling the gap; fails to assemble if already past it.
.macro FILL_TO base, offset
    .org \base + \offset, 0xCC
.endm
.macro NOPS_TO base, offset
    .org \base + \offset, 0x90
.endm

.macro FUNCTION name
    .p2align 4, 0xCC
    .globl \name
    .def \name; .scl 2; .type 32; .endef
    .seh_proc \name
\name:
.endm

// Signature 1: the visual-settings, weather, timecycle and clouds loaders and their objects.
    .p2align 4, 0xCC
    SIGNATURE_START gameSignature1, 25
    .byte 0x40, 0x53                        // push rbx
    .byte 0x48, 0x83, 0xEC, 0x20            // sub rsp, 20h
    .byte 0x8B, 0xD9                        // mov ebx, ecx
    .byte 0x48, 0x8D, 0x0D                  // lea rcx, [rip+...]
    .long 0
    .byte 0xE8                              // call
    .long 0
    .byte 0x83, 0xFB, 0x01                  // cmp ebx, 1
    .byte 0x75, 0x2A                        // jne
    FILL_TO gameSignature1, 0x29
    .byte 0x48, 0x8D, 0x0D                  // lea rcx, [visualSettingsObject]
    REL32 gameVisualSettingsObject          // +0x2C
    .byte 0xE8                              // call visualSettingsLoad
    REL32 visualSettingsLoad                // +0x31
    FILL_TO gameSignature1, 0xE9
    .byte 0x48, 0x8D, 0x0D                  // lea rcx, [weatherObject]
    REL32 gameWeatherObject                 // +0xEC
    .byte 0x66, 0x90                        // nop
    .byte 0xE8                              // call weatherLoad
    REL32 weatherLoad                       // +0xF3
    FILL_TO gameSignature1, 0x103
    .byte 0x48, 0x8D, 0x0D                  // lea rcx, [timecycleObject]
    REL32 gameTimecycleObject               // +0x106
    .byte 0x66, 0x90                        // nop
    .byte 0xE8                              // call timecycleReload
    REL32 timecycleReload                   // +0x10D
    FILL_TO gameSignature1, 0x11F
    .byte 0xE8                              // call cloudsLoad
    REL32 cloudsLoad                        // +0x120
    FILL_TO gameSignature1, 0x130

// Signature 2: the water-tune loader.
    SIGNATURE_START gameSignature2, 18
    .byte 0x41, 0xBE, 0x04, 0x00, 0x00, 0x00  // mov r14d, 4
    .byte 0x41, 0x3B, 0xCE                  // cmp ecx, r14d
    .byte 0x75, 0x29                        // jne
    .byte 0xE8                              // call waterTuneLoad
    REL32 waterTuneLoad                     // +0x0C
    .byte 0x33, 0xC9                        // xor ecx, ecx
    FILL_TO gameSignature2, 0x20

// Signature 3: the lightning loader, the variable holding its object, and its context.
    SIGNATURE_START gameSignature3, 18
    .byte 0x83, 0xFA, 0x01                  // cmp edx, 1
    .byte 0x75, 0x43                        // jne
    .byte 0x48, 0x8B, 0x0D                  // mov rcx, [vfxLightningObjectRef]
    REL32 gameVfxLightningObjectRef         // +0x08
    .byte 0x48, 0x83, 0x64, 0x24, 0x20, 0x00  // and qword ptr [rsp+20h], 0
    .byte 0x4C, 0x8D, 0x0D                  // lea r9, [vfxLightningContext]
    REL32 gameVfxLightningContext           // +0x15
    FILL_TO gameSignature3, 0x27
    .byte 0xE8                              // call vfxLightningLoad
    REL32 vfxLightningLoad                  // +0x28
    FILL_TO gameSignature3, 0x30

// Signature 5: the cloud-keyframes object, handed to the loader that signature 4 is.
    SIGNATURE_START gameSignature5, 20
    .byte 0x48, 0x8D, 0x0D                  // lea rcx, [cloudKeyframesObject]
    REL32 gameCloudKeyframesObject          // +0x03
    .byte 0x45, 0x33, 0xC0                  // xor r8d, r8d
    .byte 0xE8                              // call cloudKeyframesLoad
    REL32 cloudKeyframesLoad
    .byte 0xEB, 0x11                        // jmp
    .byte 0x83, 0xF9, 0x04                  // cmp ecx, 4
    FILL_TO gameSignature5, 0x20

// Signature 6: the lens-flare loader.
    SIGNATURE_START gameSignature6, 7
    .byte 0x48, 0x8B, 0xCE                  // mov rcx, rsi
    .byte 0x48, 0x89, 0x46, 0x28            // mov [rsi+28h], rax
    FILL_TO gameSignature6, 0x0C
    .byte 0xE8                              // call lensFlareLoad
    REL32 lensFlareLoad                     // +0x0D
    FILL_TO gameSignature6, 0x18

// Signature 7: the lens-flare object.
    SIGNATURE_START gameSignature7, 28
    .byte 0x48, 0x8D, 0x0D                  // lea rcx, [lensFlareObject]
    REL32 gameLensFlareObject               // +0x03
    .byte 0x8B, 0xD3                        // mov edx, ebx
    .byte 0xE8                              // call
    .long 0
    .byte 0x48, 0x8D, 0x0D                  // lea rcx, [rip+...]
    .long 0
    .byte 0xE8                              // call
    .long 0
    .byte 0xE8                              // call
    FILL_TO gameSignature7, 0x28

// Signature 8: the variable holding the address of the data-file list. An 8-bit immediate
// follows the displacement, so it counts from one byte further on.
    SIGNATURE_START gameSignature8, 23
    .byte 0x48, 0x8B, 0xC8                  // mov rcx, rax
    .byte 0xE8                              // call
    .long 0
    .byte 0x48, 0x83, 0x3D                  // cmp qword ptr [dataFileListRef], 0
    .long gameDataFileListRef - . - 5       // +0x0B
    .byte 0x00
    .byte 0x75, 0x2B                        // jne
    .byte 0xB9, 0x08, 0x01, 0x00, 0x00      // mov ecx, 108h
    FILL_TO gameSignature8, 0x20
#ifdef GLOWMENDER_BIG_IMAGE
    .p2align 12, 0xCC                       // the page after signature 8 holds nothing else
#endif

// The loaders that read a path buffer. Each keeps the Windows x64 convention: it aligns the
// stack to 16 bytes with 32 bytes of shadow space for its call, passes the buffer named by its
// own lea as one more argument to the implementation, and returns what that returns in rax.

// visualSettingsLoad(object, arguments): the buffer's displacement at +0x07.
FUNCTION visualSettingsLoad
    sub rsp, 0x28
    .seh_stackalloc 0x28
    .seh_endprologue
    NOPS_TO visualSettingsLoad, 0x04
    .byte 0x4C, 0x8D, 0x05                  // lea r8, [visualSettingsPath]
    REL32 gameVisualSettingsPath            // +0x07
    call visualSettingsLoadImpl
    add rsp, 0x28
    ret
    .seh_endproc

// waterTuneLoad(): the buffer's displacement at +0x22.
FUNCTION waterTuneLoad
    sub rsp, 0x28
    .seh_stackalloc 0x28
    .seh_endprologue
    NOPS_TO waterTuneLoad, 0x1F
    .byte 0x48, 0x8D, 0x0D                  // lea rcx, [waterTunePath]
    REL32 gameWaterTunePath                 // +0x22
    call waterTuneLoadImpl
    add rsp, 0x28
    ret
    .seh_endproc

// cloudsLoad(mode): the buffer's displacement at +0x2D.
FUNCTION cloudsLoad
    sub rsp, 0x28
    .seh_stackalloc 0x28
    .seh_endprologue
    NOPS_TO cloudsLoad, 0x2A
    .byte 0x48, 0x8D, 0x15                  // lea rdx, [cloudsPath]
    REL32 gameCloudsPath                    // +0x2D
    call cloudsLoadImpl
    add rsp, 0x28
    ret
    .seh_endproc

// timecycleReload(object, mode): the table's displacement at +0x1C3.
FUNCTION timecycleReload
    sub rsp, 0x28
    .seh_stackalloc 0x28
    .seh_endprologue
    NOPS_TO timecycleReload, 0x1C0
    .byte 0x4C, 0x8D, 0x05                  // lea r8, [timecycleFiles]
    REL32 gameTimecycleFiles                // +0x1C3
    call timecycleReloadImpl
    add rsp, 0x28
    ret
    .seh_endproc

// lensFlareLoad(object): the three buffers' displacements at +0x2B, +0x63 and +0x9B.
FUNCTION lensFlareLoad
    sub rsp, 0x28
    .seh_stackalloc 0x28
    .seh_endprologue
    NOPS_TO lensFlareLoad, 0x28
    .byte 0x48, 0x8D, 0x15                  // lea rdx, [lensFlarePath0]
    REL32 gameLensFlarePath0                // +0x2B
    NOPS_TO lensFlareLoad, 0x60
    .byte 0x4C, 0x8D, 0x05                  // lea r8, [lensFlarePath1]
    REL32 gameLensFlarePath1                // +0x63
    NOPS_TO lensFlareLoad, 0x98
    .byte 0x4C, 0x8D, 0x0D                  // lea r9, [lensFlarePath2]
    REL32 gameLensFlarePath2                // +0x9B
    call lensFlareLoadImpl
    add rsp, 0x28
    ret
    .seh_endproc

// Signature 4 is this loader's own first bytes: cloudKeyframesLoad(object, path, zero).
FUNCTION cloudKeyframesLoad
    .globl gameSignature4
gameSignature4:
    .byte 0x48, 0x83, 0xEC, 0x48            // sub rsp, 48h
    .seh_stackalloc 0x48
    .seh_endprologue
    .byte 0x48, 0x8B, 0x05                  // mov rax, [cloudKeyframesDefaultMode]
    REL32 gameCloudKeyframesDefaultMode
    .byte 0x4C, 0x8B, 0x0D                  // mov r9, [cloudKeyframesStore]
    REL32 gameCloudKeyframesStore
    .byte 0x4D, 0x85, 0xC0                  // test r8, r8
    .byte 0x49, 0x0F, 0x45, 0xC0            // cmovnz rax, r8
    call cloudKeyframesLoadImpl
    add rsp, 0x48
    ret
    .seh_endproc
