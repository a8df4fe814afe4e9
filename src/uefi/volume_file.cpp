/*
 * Follows the image's handle to its device, the device to its file system, and that to the root
 * folder and the file; the first step that fails skips the rest, and either way control reaches
 * the power-off.
 */
#include "uefi/volume_file.h"

void write_and_power_off(efi::Handle image, efi::SystemTable& system, const char16_t* name,
                         const void* bytes, uint64_t size) {
    efi::BootServices& boot = *system.boot_services;
    void* interface = nullptr;
    if (!efi::failed(boot.handle_protocol(image, &efi::LOADED_IMAGE_GUID, &interface))) {
        const efi::Handle device = static_cast<efi::LoadedImage*>(interface)->device_handle;
        efi::File* root = nullptr;
        efi::File* file = nullptr;
        if (!efi::failed(boot.handle_protocol(device, &efi::SIMPLE_FILE_SYSTEM_GUID, &interface)) &&
            !efi::failed(static_cast<efi::SimpleFileSystem*>(interface)->open_volume(
                static_cast<efi::SimpleFileSystem*>(interface), &root)) &&
            !efi::failed(root->open(
                root, &file, name,
                efi::FILE_MODE_READ | efi::FILE_MODE_WRITE | efi::FILE_MODE_CREATE, 0))) {
            file->write(file, &size, bytes);
            file->close(file);
            root->close(root);
        }
    }
    system.runtime_services->reset_system(efi::RESET_SHUTDOWN, efi::SUCCESS, 0, nullptr);
    // Keeps the promise of [[noreturn]] should reset_system come back: the loop idles in
    // one-second stalls.
    for (;;) boot.stall(1'000'000);
}
