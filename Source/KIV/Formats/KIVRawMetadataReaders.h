// The raw modules' metadata readers, lent to the EXIF reader of whole files
// (Metadata/EXIFFileReader.h), which sits below the modules.
#pragma once

// Installs them; done at start and again by KIVInit.
void KIVInstallRawMetadataReaders();
