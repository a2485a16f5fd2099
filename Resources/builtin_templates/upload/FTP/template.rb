# Upload template "FTP": the photos go to an FTP server through the program's own
# FTP client, as originals or as JPEG copies scaled to fit a box.
module SK
  module UploadTemplates
    module FTP
      FIELDS = [
        ['ftp_server', 'Server:', 'edit', ''],
        ['ftp_port', 'Port:', 'edit', '21'],
        ['ftp_username', 'User name:', 'edit', ''],
        ['ftp_password', 'Password:', 'password', ''],
        ['ftp_anonymous', 'Log in anonymously', 'checkbox', false],
        ['ftp_passive', 'Passive mode', 'checkbox', true],
        ['ftp_upload_path', 'Folder on the server:', 'edit', ''],
        ['convert_to_jpeg', 'Send JPEG copies', 'checkbox', false],
        ['jpeg_quality', 'JPEG quality (0-100):', 'edit', '85'],
        ['scale_box', 'Longest side (pixels, 0 keeps the size):', 'edit', '0'],
        ['replace_existing', 'Replace files already on the server', 'checkbox', false]
      ].freeze

      def self.flag(value)
        value == true || value.to_s == 'true' || value.to_s == '1'
      end

      def self.whole(value, name)
        text = value.to_s.strip
        raise "#{name} must be a whole number, not \"#{text}\"." unless text =~ /\A\d+\z/
        text.to_i
      end

      # Builds the upload settings from the dialog's values; raises with the user's text
      # when a setting cannot work.
      class Uploader
        def initialize(values)
          @v = values
        end

        def ftp?
          true
        end

        def upload_settings
          server = @v['ftp_server'].to_s.strip
          raise 'Enter the FTP server.' if server.empty?
          port = FTP.whole(@v['ftp_port'], 'The port')
          raise 'The port must lie between 1 and 65535.' unless (1..65_535).cover?(port)
          anonymous = FTP.flag(@v['ftp_anonymous'])
          raise 'Enter the user name, or log in anonymously.' if !anonymous && @v['ftp_username'].to_s.strip.empty?
          jpeg = FTP.flag(@v['convert_to_jpeg'])
          box = FTP.whole(@v['scale_box'], 'The longest side')
          {
            'ftp_server' => server, 'ftp_port' => port.to_s, 'ftp_username' => @v['ftp_username'].to_s.strip,
            'ftp_password' => @v['ftp_password'].to_s, 'ftp_anonymous' => anonymous,
            'ftp_passive' => FTP.flag(@v['ftp_passive']), 'ftp_upload_path' => @v['ftp_upload_path'].to_s.strip,
            'ftp_copy_options' => 'dest_path', 'ftp_dest_folder_name' => '',
            'ftp_file_exists_replace_style' => FTP.flag(@v['replace_existing']) ? 'replace_remote' : 'rename_remote',
            'upload_processing_type' => jpeg ? 'save_as_jpeg' : 'originals',
            'send_incompatible_originals_as' => 'JPEG', 'do_rename' => false, 'rename_string' => '',
            'apply_stationery_pad' => false, 'send_wav_files' => false, 'save_transmitted_photos' => false,
            'save_photos_subdir_type' => 'subdir', 'save_photos_subdir' => 'Transmitted',
            'save_photos_specific_dir' => '', 'combined_raw_jpeg_upload_setting' => 'RAW',
            'raw_jpeg_render_source' => 'JPEG', 'imgproc_resolution' => 72, 'max_concurrent_uploads' => 1,
            'upload_display_name' => "FTP #{server}", 'log_upload_type' => 'FTP',
            'log_upload_acct' => anonymous ? 'anonymous' : @v['ftp_username'].to_s.strip,
            'jpeg_quality' => FTP.whole(@v['jpeg_quality'], 'The JPEG quality'), 'jpeg_max_file_size' => 0,
            'subsample_chroma' => false, 'apply_crop' => true, 'do_watermark' => false, 'watermark_settings' => '',
            'convert_to_sRGB' => true, 'sharpen' => false, 'use_raw_previews' => true,
            'scale_units_are_pixels' => true, 'scale_type' => box.positive? ? 'box' : 'none',
            'scale_box_size' => box.to_f, 'scale_percent' => 100, 'scale_width' => 0, 'scale_height' => 0,
            'preserve_exif' => true
          }
        end
      end
    end
  end
end
SK::Templates.register(:upload, 'FTP', SK::UploadTemplates::FTP)
