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
          values = SK::UploadTemplateValues
          server = @v['ftp_server'].to_s.strip
          raise 'Enter the FTP server.' if server.empty?
          port = values.whole(@v['ftp_port'], 'The port')
          raise 'The port must lie between 1 and 65535.' unless (1..65_535).cover?(port)
          anonymous = values.flag(@v['ftp_anonymous'])
          user = @v['ftp_username'].to_s.strip
          raise 'Enter the user name, or log in anonymously.' if !anonymous && user.empty?
          values.settings(@v, "FTP #{server}", 'FTP', anonymous ? 'anonymous' : user).merge(
            'ftp_server' => server, 'ftp_port' => port.to_s, 'ftp_username' => user,
            'ftp_password' => @v['ftp_password'].to_s, 'ftp_anonymous' => anonymous,
            'ftp_passive' => values.flag(@v['ftp_passive']), 'ftp_upload_path' => @v['ftp_upload_path'].to_s.strip,
            'ftp_copy_options' => 'dest_path', 'ftp_dest_folder_name' => '',
            'ftp_file_exists_replace_style' => values.flag(@v['replace_existing']) ? 'replace_remote' : 'rename_remote'
          )
        end
      end
    end
  end
end
SK::Templates.register(:upload, 'FTP', SK::UploadTemplates::FTP)
