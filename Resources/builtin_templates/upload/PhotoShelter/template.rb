# Upload template "PhotoShelter": the photos go into a gallery of a PhotoShelter
# account through the service's v3 API: one login per queue (authenticate, mode
# cookie), then one multipart image upload per photo. The account fields keep the
# FTP template's names, so the accounts list, the keyring and the password-free
# account export serve them alike.
require 'json'
require 'net/http'
require 'openssl'
require 'securerandom'
require 'uri'

module SK
  module UploadTemplates
    module PhotoShelter
      SERVICE = 'https://www.photoshelter.com'.freeze
      AUTHENTICATE = '/psapi/v3/mem/authenticate'.freeze
      UPLOAD = '/psapi/v3/mem/image/upload'.freeze
      LOOPBACK = %w[127.0.0.1 ::1 localhost].freeze
      BLOCK = 65_536

      FIELDS = [
        ['ftp_username', 'E-mail:', 'edit', ''],
        ['ftp_password', 'Password:', 'password', ''],
        ['ps_api_key', 'API key:', 'edit', ''],
        ['ps_gallery_id', 'Gallery ID:', 'edit', ''],
        ['ftp_server', 'Service address:', 'edit', SERVICE],
        ['convert_to_jpeg', 'Send JPEG copies', 'checkbox', false],
        ['jpeg_quality', 'JPEG quality (0-100):', 'edit', '85'],
        ['scale_box', 'Longest side (pixels, 0 keeps the size):', 'edit', '0']
      ].freeze

      # The service address as a URI; plain HTTP only to this computer itself.
      def self.service_uri(text)
        uri = begin
          URI.parse(text.to_s.strip.chomp('/'))
        rescue URI::InvalidURIError
          nil
        end
        raise "The service address is not a web address: #{text}" unless uri.is_a?(URI::HTTP) && uri.host && !uri.host.empty?
        return uri if uri.is_a?(URI::HTTPS) || LOOPBACK.include?(uri.hostname.to_s)
        raise "The service address must start with https:// (#{text})."
      end

      class Uploader
        def initialize(values)
          @v = values
        end

        def ftp?
          false
        end

        def protocol_class_name
          'SK::UploadTemplates::PhotoShelter::Protocol'
        end

        def upload_settings
          values = SK::UploadTemplateValues
          email = @v['ftp_username'].to_s.strip
          raise 'Enter the e-mail address of the PhotoShelter account.' if email.empty?
          raise 'Enter the password of the PhotoShelter account.' if @v['ftp_password'].to_s.empty?
          key = @v['ps_api_key'].to_s.strip
          raise 'Enter the API key.' if key.empty?
          gallery = @v['ps_gallery_id'].to_s.strip
          raise 'Enter the ID of the gallery the photos go to.' if gallery.empty?
          service = PhotoShelter.service_uri(@v['ftp_server']).to_s
          values.settings(@v, "PhotoShelter #{email}", 'PhotoShelter', email).merge(
            'ftp_server' => service, 'ftp_username' => email, 'ftp_password' => @v['ftp_password'].to_s,
            'ps_api_key' => key, 'ps_gallery_id' => gallery, 'upload_path' => gallery,
            # One queue per service, account and gallery.
            'upload_queue_key' => "PhotoShelter #{service} #{email} #{gallery}"
          )
        end
      end

      # The file's part of a multipart body, read in blocks: progress is reported and
      # a cancel is honoured between them.
      class MultipartBody
        attr_reader :size

        def initialize(head, path, tail, bridge)
          @parts = [head, nil, tail]
          @file = File.open(path, 'rb')
          @file_size = @file.size
          @size = head.bytesize + @file_size + tail.bytesize
          @bridge = bridge
          @sent = 0
          @index = 0
        end

        def read(length = nil, buffer = nil)
          length ||= BLOCK
          chunk = next_chunk(length)
          return nil if chunk.nil?
          buffer ? buffer.replace(chunk) : chunk
        end

        def close
          @file.close unless @file.closed?
        end

        private

        def next_chunk(length)
          while @index < 3
            chunk = @index == 1 ? file_chunk(length) : text_chunk(length)
            return chunk if chunk
            @index += 1
          end
          nil
        end

        def text_chunk(length)
          part = @parts[@index]
          return nil if part.empty?
          chunk = part.byteslice(0, length)
          @parts[@index] = part.byteslice(chunk.bytesize..-1)
          chunk
        end

        def file_chunk(length)
          raise Cancelled if @bridge.user_abort?
          chunk = @file.read([length, BLOCK].min)
          return nil if chunk.nil? || chunk.empty?
          @sent += chunk.bytesize
          @bridge.update_transfer_status(@file_size, @sent)
          chunk
        end
      end

      class Cancelled < StandardError
        def initialize
          super('The upload was cancelled.')
        end
      end

      # Sends each file of a queue; made once per queue and kept until it closes.
      class Protocol
        def initialize(bridge)
          @bridge = bridge
          @cookie = nil
        end

        def upload(local_path, remote_name, _is_retry, settings)
          uri = PhotoShelter.service_uri(settings['ftp_server'])
          connection(uri).start do |http|
            login(http, uri, settings) if @cookie.nil?
            send_file(http, uri, settings, local_path, remote_name)
          end
          "#{settings['ps_gallery_id']}/#{remote_name}"
        rescue Cancelled
          raise
        rescue OpenSSL::SSL::SSLError => e
          @cookie = nil
          raise "The service's certificate was refused: #{e.message}"
        rescue SystemCallError, IOError, Timeout::Error, SocketError => e
          @cookie = nil
          raise "The service could not be reached: #{e.message}"
        end

        def close
          @cookie = nil
        end

        private

        def connection(uri)
          proxy = LOOPBACK.include?(uri.hostname.to_s) ? nil : SK.http_proxy_settings
          http = if proxy
                   Net::HTTP.new(uri.hostname, uri.port, proxy[0], proxy[1], proxy[2], proxy[3])
                 else
                   Net::HTTP.new(uri.hostname, uri.port, nil)
                 end
          if uri.is_a?(URI::HTTPS)
            http.use_ssl = true
            http.verify_mode = OpenSSL::SSL::VERIFY_PEER
          end
          http.open_timeout = 30
          http.read_timeout = 120
          http
        end

        def login(http, uri, settings)
          request = Net::HTTP::Post.new(uri.path + AUTHENTICATE)
          request['X-PS-Api-Key'] = settings['ps_api_key'].to_s
          request.set_form_data('email' => settings['ftp_username'].to_s, 'password' => settings['ftp_password'].to_s,
                                'mode' => 'cookie')
          response = http.request(request)
          answer = envelope(response)
          raise "The service refused the login: #{answer['message'] || response.message}" unless answer['status'] == 'ok'
          keep_cookie(response)
          raise 'The service answered the login without a session.' if @cookie.nil?
        end

        def send_file(http, uri, settings, local_path, remote_name)
          boundary = "----SkardaUpload#{SecureRandom.hex(12)}"
          head = field(boundary, 'gallery_id', settings['ps_gallery_id'].to_s) +
                 "--#{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"#{quoted(remote_name)}\"\r\n" \
                 "Content-Type: #{content_type(remote_name)}\r\n\r\n"
          body = MultipartBody.new(head.b, local_path, "\r\n--#{boundary}--\r\n".b, @bridge)
          begin
            request = Net::HTTP::Post.new(uri.path + UPLOAD)
            request['X-PS-Api-Key'] = settings['ps_api_key'].to_s
            request['Cookie'] = @cookie
            request['Content-Type'] = "multipart/form-data; boundary=#{boundary}"
            request['Content-Length'] = body.size.to_s
            request.body_stream = body
            response = http.request(request)
          ensure
            body.close
          end
          answer = envelope(response)
          keep_cookie(response)
          return if answer['status'] == 'ok'
          @cookie = nil if response.code.to_i == 401
          raise "The service refused #{remote_name}: #{answer['message'] || response.message}"
        end

        def field(boundary, name, value)
          "--#{boundary}\r\nContent-Disposition: form-data; name=\"#{name}\"\r\n\r\n#{value}\r\n"
        end

        # A name inside the quoted form header: no quote, backslash or line break ends it.
        def quoted(name)
          name.to_s.gsub(/[\r\n"\\]/) { |c| c == '"' ? '%22' : c == '\\' ? '%5C' : '_' }
        end

        def content_type(name)
          case File.extname(name.to_s).downcase
          when '.jpg', '.jpeg' then 'image/jpeg'
          when '.tif', '.tiff' then 'image/tiff'
          when '.png' then 'image/png'
          else 'application/octet-stream'
          end
        end

        # The service answers {"status": "ok"|"error", "message": ..., "data": ...}.
        def envelope(response)
          parsed = JSON.parse(response.body.to_s)
          parsed.is_a?(Hash) ? parsed : {}
        rescue JSON::ParserError
          { 'message' => "#{response.code} #{response.message}".strip }
        end

        # The session cookie, renewed from every answer that sets it.
        def keep_cookie(response)
          cookies = Array(response.get_fields('Set-Cookie')).map { |c| c.split(';', 2).first.to_s.strip }
          cookies.reject!(&:empty?)
          @cookie = cookies.join('; ') unless cookies.empty?
        end
      end
    end
  end
end
SK::Templates.register(:upload, 'PhotoShelter', SK::UploadTemplates::PhotoShelter)
