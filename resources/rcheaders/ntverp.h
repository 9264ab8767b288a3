// The product version values that version scripts take before they include common.ver. Written for this
// program's resource compiler; the numbers are those of the platform's own template.
#ifndef _RC_NTVERP_H_
#define _RC_NTVERP_H_
#define VER_PRODUCTBUILD 3790
#define VER_PRODUCTBUILD_QFE 1830
#define VER_PRODUCTMAJORVERSION 5
#define VER_PRODUCTMINORVERSION 2
#define VER_PRODUCTVERSION VER_PRODUCTMAJORVERSION,VER_PRODUCTMINORVERSION,VER_PRODUCTBUILD,VER_PRODUCTBUILD_QFE
#define VER_PRODUCTVERSION_W (0x0502)
#define VER_PRODUCTVERSION_DW (0x05020000 | VER_PRODUCTBUILD)
#define VER_PRODUCTVERSION_STRING "5.2"
#define LVER_PRODUCTVERSION_STRING L"5.2"
#define VER_PRODUCTVERSION_STR "5.2.3790.1830"
#define LVER_PRODUCTVERSION_STR L"5.2.3790.1830"
#define VER_PRODUCTBETA_STR ""
#define VER_DDK_PRODUCTVERSION 5,02
#define VER_DDK_PRODUCTVERSION_STR "5.02"
#define VER_BPAD
#define LVER_BPAD
#define VER_DEBUG 0
#define VER_PRERELEASE 0
#if OFFICIAL_BUILD
#define VER_PRIVATE 0
#else
#define VER_PRIVATE VS_FF_PRIVATEBUILD
#endif
#define VER_FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
#define VER_FILEFLAGS (VER_PRERELEASE | VER_DEBUG | VER_PRIVATE)
#define VER_FILEOS VOS_NT_WINDOWS32
#define VER_COMPANYNAME_STR "Microsoft Corporation"
#define VER_PRODUCTNAME_STR L"Microsoft\256 Windows\256 Operating System"
#define VER_LEGALTRADEMARKS_STR "Microsoft\256 is a registered trademark of Microsoft Corporation. Windows\256 is a registered trademark of Microsoft Corporation."
#endif
