// The channel names of the plug-ins, shared by their native halves and their App clients.
#pragma once

#include <QLatin1StringView>

namespace channels {

inline constexpr QLatin1StringView kAppLinks{"lumivar/app_links"};
inline constexpr QLatin1StringView kAudioPlayer{"lumivar/audio_player"};
inline constexpr QLatin1StringView kAudioPlayerEvents{"lumivar/audio_player/events"};
inline constexpr QLatin1StringView kFirestore{"lumivar/cloud_firestore"};
inline constexpr QLatin1StringView kFirestoreSnapshots{"lumivar/cloud_firestore/snapshots"};
inline constexpr QLatin1StringView kCloudFunctions{"lumivar/cloud_functions"};
inline constexpr QLatin1StringView kConnectivity{"lumivar/connectivity"};
inline constexpr QLatin1StringView kConnectivityStatus{"lumivar/connectivity/status"};
inline constexpr QLatin1StringView kDeviceInfo{"lumivar/device_info"};
inline constexpr QLatin1StringView kFilePicker{"lumivar/file_picker"};
inline constexpr QLatin1StringView kAppCheck{"lumivar/firebase_app_check"};
inline constexpr QLatin1StringView kFirebaseAuth{"lumivar/firebase_auth"};
inline constexpr QLatin1StringView kFirebaseAuthState{"lumivar/firebase_auth/state"};
inline constexpr QLatin1StringView kFirebaseCore{"lumivar/firebase_core"};
// What the embedded back end tells the user (a damaged file set aside, ...).
inline constexpr QLatin1StringView kBackendNotices{"lumivar/firebase_core/notices"};
inline constexpr QLatin1StringView kMessaging{"lumivar/firebase_messaging"};
inline constexpr QLatin1StringView kMessagingOpened{"lumivar/firebase_messaging/opened"};
inline constexpr QLatin1StringView kStorage{"lumivar/firebase_storage"};
inline constexpr QLatin1StringView kStorageTasks{"lumivar/firebase_storage/tasks"};
// The scheme of the storage's download addresses, which only the storage plug-in fetches.
inline constexpr QLatin1StringView kStorageAddressScheme{"lumivar-storage"};
inline constexpr QLatin1StringView kInAppWebView{"lumivar/in_app_webview"};
inline constexpr QLatin1StringView kLocalNotifications{"lumivar/local_notifications"};
inline constexpr QLatin1StringView kGoogleSignIn{"lumivar/google_sign_in"};
inline constexpr QLatin1StringView kPackageInfo{"lumivar/package_info"};
inline constexpr QLatin1StringView kPathProvider{"lumivar/path_provider"};
inline constexpr QLatin1StringView kInAppReview{"lumivar/in_app_review"};
inline constexpr QLatin1StringView kShare{"lumivar/share"};
inline constexpr QLatin1StringView kSharedPreferences{"lumivar/shared_preferences"};
inline constexpr QLatin1StringView kSignInWithApple{"lumivar/sign_in_with_apple"};
inline constexpr QLatin1StringView kSqlite{"lumivar/sqlite"};
inline constexpr QLatin1StringView kUrlLauncher{"lumivar/url_launcher"};
// Never registered on this host: the camera and the permission handler.
inline constexpr QLatin1StringView kCamera{"lumivar/camera"};
inline constexpr QLatin1StringView kCameraPreview{"lumivar/camera/preview"};
inline constexpr QLatin1StringView kPermissions{"lumivar/permission_handler"};

} // namespace channels
